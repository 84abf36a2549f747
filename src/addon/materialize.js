// Builds the result of a decoding from the program the addon writes for it
// (see flat_tree.hpp for the operation codes). Compiled once per JavaScript
// environment; evaluates to the materialising function.
(function () {
  'use strict';
  // Taken once, so that later changes to these globals cannot reach in.
  const { utf8Slice, latin1Slice, copy } = Buffer.prototype;
  const newBuffer = Buffer.allocUnsafe;
  const sliceArrayBuffer = ArrayBuffer.prototype.slice;
  const NativeDate = Date;
  const NativeBigInt = BigInt;
  const NativeArray = Array;
  const kHandCopyLimit = 32;
  // A double is read as its two words (low first, as the addon writes them)
  // through these: a DataView per call, and the Buffer's .buffer it needs,
  // cost more than the decoding of a small input.
  const numberView = new Float64Array(1);
  const numberWords = new Uint32Array(numberView.buffer);

  // The program is the first `length` octets of a Buffer the addon reuses
  // from call to call: nothing handed out may point into it.
  return function materialize(program, length) {
    let at = 1;
    // The texts, decoded at once; each text operand is a length in UTF-16
    // code units cut from them in order (substring is cheap, a decoding
    // call per text is not).
    const textsAt = u32();
    const texts = (program[0] === 1 ? utf8Slice : latin1Slice).call(program, textsAt, length);
    let textAt = 0;

    function u32() {
      const value = (program[at] | (program[at + 1] << 8) | (program[at + 2] << 16) | (program[at + 3] << 24)) >>> 0;
      at += 4;
      return value;
    }
    function f64() {
      numberWords[0] = u32();
      numberWords[1] = u32();
      return numberView[0];
    }
    function text() {
      const length = u32();
      if (length >= 0x80000000) {
        // Not well-formed UTF-8: its octets stay in place, decoded alone.
        const start = at;
        at += length - 0x80000000;
        return utf8Slice.call(program, start, at);
      }
      const start = textAt;
      textAt += length;
      return texts.substring(start, textAt);
    }
    // Byte values are copies in Buffers of Node's own making (small ones
    // come from its pool, as for any Buffer.from). Short ones are copied by
    // hand: Buffer copy makes a view of the source first, which costs more.
    function octets() {
      const length = u32();
      const out = newBuffer(length);
      if (length <= kHandCopyLimit) {
        for (let i = 0; i < length; i++) out[i] = program[at + i];
      } else {
        copy.call(program, out, 0, at, at + length);
      }
      at += length;
      return out;
    }
    function arrayBuffer() {
      const length = u32();
      const start = program.byteOffset + at;
      at += length;
      return sliceArrayBuffer.call(program.buffer, start, start + length);
    }

    function value() {
      switch (program[at++]) {
        case 0: return null;
        case 1: return undefined;
        case 2: return true;
        case 3: return false;
        case 4: return NativeBigInt(f64());
        case 5: {
          const negative = program[at++] === 1;
          const magnitude = NativeBigInt('0x' + text());
          return negative ? -magnitude : magnitude;
        }
        case 6: return text();
        case 7: {
          const kind = text();
          return { type: 'string', kind, value: text() };
        }
        case 8: return octets();
        case 9: return arrayBuffer();
        case 10: {
          const count = u32();
          const array = new NativeArray(count);
          for (let i = 0; i < count; i++) array[i] = value();
          return array;
        }
        case 11: return new NativeDate(f64());
        case 12: {
          if (program[at++] === 1) {
            const kind = text();
            return { type: 'date', kind, date: new NativeDate(f64()) };
          }
          return { type: 'date', date: new NativeDate(f64()) };
        }
        case 13: return { type: 'oid', oid: text() };
        case 14: {
          const oid = text();
          return { type: 'set', name: { type: 'oid', oid }, value: value() };
        }
        case 15: {
          const hasCount = program[at++] === 1;
          const count = program[at++];
          const bits = octets();
          return hasCount ? { type: 'bitstring', value: bits, unusedBits: count } : { type: 'bitstring', value: bits };
        }
        case 16: {
          const count = u32();
          const fieldNames = new NativeArray(count);
          const values = {};
          for (let i = 0; i < count; i++) {
            const name = 'field_' + i;
            fieldNames[i] = name;
            values[name] = value();
          }
          return { type: 'struct', fieldNames, value: values };
        }
        case 17: {
          const kind = text();
          const tag = f64();
          return { type: 'context', kind, value: tag, contains: value() };
        }
        default:
          throw new Error('asn1-native: corrupt decoding program');
      }
    }

    return value();
  };
})()
