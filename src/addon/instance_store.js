// Keeps one value per instance of a class in a private field that only this
// script reaches: the DER of each ASN1Encoder (a one-byte string, or null
// when the writer refused its tree), the bytes of each ASN1Decoder (a
// one-byte string, a large one in an ArrayBuffer). A private field is an
// ordinary property store: no write barrier of a WeakMap entry, no type tag,
// no finalizer for the collector to run as a wrapped native object has, and
// for a string no backing store to allocate and later sweep. Compiled once
// per class and JavaScript environment, so that each class has a field of
// its own, and called once with the class to give the function that keeps:
// called with `value` alone it makes an instance kept with it, with
// `instance` too it stamps that instance, and without `value` it gives what
// `instance` was stamped with (undefined for any value that is no instance;
// a Proxy never is one).
(function (Class) {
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
  const { kept } = Stamp;
  // The host copies every instance of a class from the first one it made,
  // prototype included, whatever the class's `prototype` says later; the
  // first is made through the constructor, which the caller has told to
  // return at once, and every later one as a copy of it costs far less.
  let prototype;
  function made() {
    if (prototype !== undefined) return create(prototype);
    const first = new Class();
    prototype = getPrototypeOf(first);
    return first;
  }
  return function instanceStore(instance, value) {
    if (value === undefined) return kept(instance);
    if (instance === undefined) return new Stamp(made(), value);
    new Stamp(instance, value);
  };
})
