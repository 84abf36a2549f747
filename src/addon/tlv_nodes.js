// parseTLV: the node objects of the structure view, built from the words the
// addon writes for them (see src/bridge/tlv_words.hpp, whose numbers the
// build writes in place of the names TlvWord.* and TlvFlag.*). Compiled once
// per JavaScript environment; a factory given the native parser, returning
// parseTLV.
(function (parseWords) {
  'use strict';
  // The scratch words are reused from call to call, so they are only ever
  // handed to the native parser and read by index; every built-in used is
  // taken here, once, so that nothing user code patches later is called.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const getter = (name) => uncurry(Object.getOwnPropertyDescriptor(typedArrayPrototype, name).get);
  const typedArrayBuffer = getter('buffer');
  const typedArrayOffset = getter('byteOffset');
  const typedArrayLength = getter('length');
  const isView = ArrayBuffer.isView;
  const NativeUint8Array = Uint8Array;
  const NativeArray = Array;
  const NativeError = Error;
  const kWords = TlvWord.Count;
  // Certificate chains fit many times over; a larger tree gets words of its own.
  const scratch = new Uint32Array(kWords * 4096);
  const kTagClasses = ['universal', 'application', 'context', 'private'];

  const defineProperty = Object.defineProperty;

  // The contents view is made on first access from the input's ArrayBuffer
  // and the position of the contents in it; it then takes the buffer's place.
  // One class for both forms: a constructed node has `children` as well.
  class TLVNode {
    #source;
    #start;

    constructor(source, start, tagClass, tag, constructed, offset, headerLength, length, indefinite, children) {
      this.tagClass = tagClass;
      this.tag = tag;
      this.constructed = constructed;
      this.offset = offset;
      this.headerLength = headerLength;
      this.length = length;
      this.indefinite = indefinite;
      if (constructed) this.children = children;
      this.#source = source;
      this.#start = start;
    }

    get contents() {
      if (this.#start >= 0) {
        this.#source = new NativeUint8Array(this.#source, this.#start, this.length);
        this.#start = -1;
      }
      return this.#source;
    }
  }

  function corrupt() {
    const error = new NativeError('asn1-native: corrupt structure words');
    defineProperty(error, 'code', { value: 'GenericFailure', writable: true, enumerable: true, configurable: true });
    throw error;
  }

  // Reads exactly one complete BER TLV covering all of `bytes` (a Buffer,
  // any Uint8Array or an ArrayBuffer) and returns its node.
  return function parseTLV(bytes) {
    const result = parseWords(bytes, scratch);
    const words = typeof result === 'number' ? scratch : result;
    const end = typeof result === 'number' ? result * kWords : typedArrayLength(result);
    if (!(end >= kWords && end <= typedArrayLength(words))) corrupt();
    // The native parser accepted `bytes`: a Uint8Array or an ArrayBuffer.
    const view = isView(bytes);
    const source = view ? typedArrayBuffer(bytes) : bytes;
    const base = view ? typedArrayOffset(bytes) : 0;

    let root = null;
    // The children array being filled, how many it holds so far, and the
    // arrays of the nodes above it: a loop, whatever the depth.
    let siblings = null;
    let filled = 0;
    const openArrays = [];
    const openFilled = [];
    let depth = 0;
    for (let w = 0; w < end; w += kWords) {
      const flags = words[w + TlvWord.Flags];
      const offset = words[w + TlvWord.Offset];
      const headerLength = words[w + TlvWord.HeaderLength];
      const tagClass = kTagClasses[flags & TlvFlag.ClassMask];
      const start = base + offset + headerLength;
      const constructed = (flags & TlvFlag.Constructed) !== 0;
      const count = constructed ? words[w + TlvWord.Children] : 0;
      const children = constructed ? new NativeArray(count) : null;
      const node = new TLVNode(source, start, tagClass, words[w + TlvWord.Tag], constructed, offset, headerLength,
        words[w + TlvWord.Length], (flags & TlvFlag.Indefinite) !== 0, children);
      if (siblings === null) {
        if (root !== null) corrupt();
        root = node;
      } else {
        siblings[filled++] = node;
      }
      if (count > 0) {
        if (siblings !== null) {
          openArrays[depth] = siblings;
          openFilled[depth] = filled;
          depth++;
        }
        siblings = children;
        filled = 0;
      } else {
        while (siblings !== null && filled === siblings.length) {
          if (depth === 0) {
            siblings = null;
          } else {
            depth--;
            siblings = openArrays[depth];
            filled = openFilled[depth];
          }
        }
      }
    }
    if (siblings !== null) corrupt();
    return root;
  };
});
