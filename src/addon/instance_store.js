// Keeps one value per instance of a class in a private field that only this
// script reaches: the DER of each ASN1Encoder (a few octets as one number, more
// as a one-byte string, or null when the writer refused its tree), the bytes of
// each ASN1Decoder (alike, a large one in an ArrayBuffer). A private field is
// an ordinary property store: no write barrier of a WeakMap entry, no type tag,
// no finalizer for the collector to run as a wrapped native object has, and for
// a string no backing store to allocate and later sweep. Compiled once per
// class and JavaScript environment, so that each class has a field of its own,
// and called once with the class and a native function that constructs it
// without running its constructor, to give the functions that keep, in this
// order: kept(instance) gives what `instance` was stamped with (undefined for
// any value that is no instance; a Proxy never is one), and stamp(instance,
// value) stamps `instance` (a new instance when undefined) and returns it.
// Given a reader and a writer too, stamp keeps what the writer makes of what
// the reader read of `value`, so that native code crosses into JavaScript once
// per instance; a writer that gives undefined has kept its failure for native
// code, and stamp then stamps nothing.
(function (Class, construct, read, write) {
  'use strict';
  const { create, getPrototypeOf } = Object;
  // Returns the instance from `super()`, so that the field lands on it.
  class Base {
    constructor(instance) {
      return instance;
    }
  }
  class Stamp extends Base {
    #kept;
    constructor(instance, value) {
      super(instance);
      this.#kept = value;
    }
    static kept(value) {
      if (typeof value !== 'object' || value === null || !(#kept in value)) return undefined;
      return value.#kept;
    }
  }
  // The host copies every instance of a class from the first one it made,
  // prototype included, whatever the class's `prototype` says later; the
  // first is made by `construct`, and every later one as a copy of it costs
  // far less.
  let prototype;
  function made() {
    if (prototype !== undefined) return create(prototype);
    const first = construct(Class);
    prototype = getPrototypeOf(first);
    return first;
  }
  const keeping = read === undefined ? (value) => value : (value) => write(read(value));
  function stamp(instance, value) {
    const kept = keeping(value);
    if (kept === undefined) return undefined;
    return new Stamp(instance === undefined ? made() : instance, kept);
  }
  return [Stamp.kept, stamp];
})
