'use strict';
// asn1-native/tlv: parseTLV, a lossless view of the structure of one BER TLV.
// The native parser hands back six 32-bit words per node in preorder; this
// file turns them into node objects whose `contents` view is made on first
// access.
const { loadInternals } = require('./internals.js');

const { parseTLV: parseNative } = loadInternals();

// Taken once, so that user code patching built-ins later changes nothing here.
const uncurry = (fn) => Function.prototype.call.bind(fn);
const TypedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
const typedArrayGetter = (name) => uncurry(Object.getOwnPropertyDescriptor(TypedArrayPrototype, name).get);
const typedArrayLength = typedArrayGetter('length');
const u8Buffer = typedArrayGetter('buffer');
const u8ByteOffset = typedArrayGetter('byteOffset');
const isArrayBuffer = require('node:util').types.isArrayBuffer;
const isArray = Array.isArray;
const U8 = Uint8Array;
const ErrorConstructor = Error;

const kTagClasses = ['universal', 'application', 'context', 'private'];
const kWordsPerNode = 6;

class TLVNode {
  #buffer;
  #start;
  #contents = undefined;

  constructor(buffer, base, words, w) {
    const flags = words[w];
    this.tagClass = kTagClasses[flags & 3];
    this.tag = words[w + 1];
    this.constructed = (flags & 4) !== 0;
    this.offset = words[w + 2];
    this.headerLength = words[w + 3];
    this.length = words[w + 4];
    this.indefinite = (flags & 8) !== 0;
    if (this.constructed) this.children = [];
    this.#buffer = buffer;
    this.#start = base + this.offset + this.headerLength;
  }

  // A Uint8Array over the contents octets of the input (for the indefinite
  // form, without the end-of-contents octets), made once.
  get contents() {
    if (this.#contents === undefined) this.#contents = new U8(this.#buffer, this.#start, this.length);
    return this.#contents;
  }
}

function structureError(message, offset) {
  const error = new ErrorConstructor(`${message} (at offset ${offset})`);
  error.code = 'GenericFailure';
  error.offset = offset;
  return error;
}

// Reads exactly one complete BER TLV covering all of `bytes` (a Buffer, any
// Uint8Array or an ArrayBuffer) and returns its node.
function parseTLV(bytes) {
  const words = parseNative(bytes);
  if (isArray(words)) throw structureError(words[0], words[1]);
  const buffer = isArrayBuffer(bytes) ? bytes : u8Buffer(bytes);
  const base = isArrayBuffer(bytes) ? 0 : u8ByteOffset(bytes);
  const count = typedArrayLength(words) / kWordsPerNode;
  const root = new TLVNode(buffer, base, words, 0);
  // The open constructed nodes above the current one, with the index of the
  // last node of each subtree: no recursion, whatever the depth.
  const parents = [];
  const ends = [];
  let open = 0;
  let parent = root;
  let end = words[5];
  for (let i = 1; i < count; i++) {
    while (i > end) {
      open--;
      parent = parents[open];
      end = ends[open];
    }
    const w = i * kWordsPerNode;
    const node = new TLVNode(buffer, base, words, w);
    const siblings = parent.children;
    siblings[siblings.length] = node;
    if (node.constructed) {
      parents[open] = parent;
      ends[open] = end;
      open++;
      parent = node;
      end = i + words[w + 5];
    }
  }
  return root;
}

module.exports = { parseTLV };
