// Keeps one value per instance of a class in a private field that only this
// script reaches: the DER of each ASN1Encoder (a one-byte string, or null
// when the writer refused its tree), the bytes of each ASN1Decoder (a
// one-byte string, a large one in an ArrayBuffer). A private field is an
// ordinary property store: no write barrier of a WeakMap entry, no type tag,
// no finalizer for the collector to run as a wrapped native object has, and
// for a string no backing store to allocate and later sweep. Compiled once
// per class and JavaScript environment, so that each class has a field of
// its own; evaluates to the function that stamps `instance` with `value`,
// or, called without `value`, gives what was kept (undefined for any value
// that is no instance; a Proxy never is one).
(function () {
  'use strict';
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
  return function instanceStore(instance, value) {
    if (value === undefined) return kept(instance);
    new Stamp(instance, value);
  };
})()
