// Keeps the DER of each ASN1Encoder instance (an ArrayBuffer, or null when
// the writer refused its tree) where only native code reaches it. A WeakMap
// entry costs the collector far less than a wrapped native object, whose
// finalizer runs for every instance.
// Compiled once per JavaScript environment; evaluates to the function that
// keeps `der` for `instance`, or, called without `der`, gives what was kept
// (undefined for any value that is no instance).
(function () {
  'use strict';
  // Taken once, so that later changes to WeakMap cannot reach in.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const get = uncurry(WeakMap.prototype.get);
  const set = uncurry(WeakMap.prototype.set);
  const kept = new WeakMap();
  return function encodedStore(instance, der) {
    if (der === undefined) return get(kept, instance);
    set(kept, instance, der);
  };
})()
