// Keeps the DER of each ASN1Encoder instance (its octets as a one-byte
// string, a large one in an ArrayBuffer, or null when the writer refused its
// tree) in a private field that only this script reaches. A private field is
// an ordinary property store: no write barrier of a WeakMap entry, no type
// tag, and for the string no backing store to allocate and later sweep.
// Compiled once per JavaScript environment; evaluates to the function that
// stamps `instance` with `der`, or, called without `der`, gives what was
// kept (undefined for any value that is no instance; a Proxy never is one).
(function () {
  'use strict';
  // Returns the instance from `super()`, so that the field lands on it.
  class Base {
    constructor(instance) {
      return instance;
    }
  }
  class Stamp extends Base {
    #der;
    constructor(instance, der) {
      super(instance);
      this.#der = der;
    }
    static kept(value) {
      if (typeof value !== 'object' || value === null || !(#der in value)) return undefined;
      return value.#der;
    }
  }
  const { kept } = Stamp;
  return function encodedStore(instance, der) {
    if (der === undefined) return kept(instance);
    new Stamp(instance, der);
  };
})()
