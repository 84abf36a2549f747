// Builds the result of a decoding from the program the addon writes for it
// (see flat_tree.hpp for the operation codes, whose numbers the build writes
// in place of the names FlatOp.*). Compiled once per JavaScript environment;
// evaluates to the materialising function.
(function () {
  'use strict';
  // The program lives in memory the addon reuses from call to call, so
  // nothing it reaches may be looked up at call time: every built-in used is
  // taken here, once, and called as it was. A getter or method that user
  // code puts on a prototype later never sees the program.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  const typedArrayLength = getter(typedArrayPrototype, 'length');
  const setBytes = uncurry(typedArrayPrototype.set);
  const utf8Slice = uncurry(Buffer.prototype.utf8Slice);
  const substring = uncurry(String.prototype.substring);
  const defineProperty = Object.defineProperty;
  const newBuffer = Buffer.allocUnsafe;
  const NativeUint8Array = Uint8Array;
  const NativeUint32Array = Uint32Array;
  const NativeArrayBuffer = ArrayBuffer;
  const NativeDate = Date;
  const NativeBigInt = BigInt;
  const NativeArray = Array;
  const NativeError = Error;
  const kHandCopyLimit = 32;
  // Text operands at or past this are octets in place.
  const kInlineText = 0x80000000;
  // The labels that the program names by index (flat_labels.hpp).
  const labels = FlatLabels;
  const labelCount = labels.length;
  // The head: the text encoding and the end of the operations, a word each.
  const kHeadWords = 2;
  // A double is read as its two words (low first, as the addon writes them)
  // through these: reading them through a DataView of the program costs
  // more, and one made per call costs more than decoding a small input.
  const numberView = new Float64Array(1);
  const numberWords = new Uint32Array(numberView.buffer);
  // A 64-bit word becomes a BigInt in one read, through the same octets.
  const bigWordView = new BigUint64Array(numberView.buffer);

  // A program that does not follow the format is a fault of the addon's;
  // reading stops at the first octet out of place.
  function corrupt() {
    const error = new NativeError('asn1-native: corrupt decoding program');
    defineProperty(error, 'code', { value: 'GenericFailure', writable: true, enumerable: true, configurable: true });
    throw error;
  }

  // The state of the program being read, which the functions below share:
  // they are made once, here, rather than as closures on every call. A
  // call made while another reads its program (user code that a built-in
  // reaches, say an index setter on Array.prototype) saves and restores it.
  // They are `var`s: a `let` that inner functions read is checked for its
  // temporal dead zone at every read, even in optimised code.
  // The program is read in words (`words`, with `at` and `end` counting
  // them), octets in place through `program`.
  var program, words, programBuffer, made;
  var at = 0, end = 0, texts = '', textAt = 0;

  // Every operand read is checked against the end of the operations, so
  // a faulty program can neither read past them nor loop.
  function need(n) {
    if (at + n > end) corrupt();
  }
  function u32() {
    if (at >= end) corrupt();
    return words[at++];
  }
  function u64() {
    numberWords[0] = u32();
    numberWords[1] = u32();
    return bigWordView[0];
  }
  function f64() {
    numberWords[0] = u32();
    numberWords[1] = u32();
    return numberView[0];
  }
  // Passes over `length` octets in place and their padding; the offset of
  // the first.
  function inPlace(length) {
    const count = (length >>> 2) + ((length & 3) === 0 ? 0 : 1);
    need(count);
    const start = at * 4;
    at += count;
    return start;
  }
  function text() {
    const length = u32();
    if (length >= kInlineText) {
      // Not well-formed UTF-8: its octets stay in place, decoded alone.
      const start = inPlace(length - kInlineText);
      return utf8Slice(program, start, start + (length - kInlineText));
    }
    const start = textAt;
    textAt += length;
    if (textAt > texts.length) corrupt();
    return substring(texts, start, textAt);
  }
  // A view of the program's next `length` octets, for copying out of it
  // only: it never leaves this script.
  function programView(length) {
    return new NativeUint8Array(programBuffer, inPlace(length), length);
  }
  // Byte values are copies in Buffers of Node's own making (small ones
  // come from its pool, as for any Buffer.from). Short ones are copied by
  // hand: a view of the source first costs more.
  function octets() {
    const length = u32();
    const out = newBuffer(length);
    if (length <= kHandCopyLimit) {
      const start = inPlace(length);
      for (let i = 0; i < length; i++) out[i] = program[start + i];
    } else {
      setBytes(out, programView(length), 0);
    }
    return out;
  }
  function arrayBuffer() {
    const length = u32();
    const out = new NativeArrayBuffer(length);
    if (length) setBytes(new NativeUint8Array(out), programView(length), 0);
    return out;
  }

  function value() {
    const head = u32();
    // The code, the octet operands above it, and the label at the top (one
    // past its index): an operation's first text, unless that is the next
    // text (`named ?? text()`). Read here, at one place, rather than by a
    // call in each operation that has one.
    const first = (head >>> 8) & 0xFF, second = (head >>> 16) & 0xFF, label = head >>> 24;
    if (label > labelCount) corrupt();
    const named = label !== 0 ? labels[label - 1] : undefined;
    switch (head & 0xFF) {
      case FlatOp.Null: return null;
      case FlatOp.Undefined: return undefined;
      case FlatOp.True: return true;
      case FlatOp.False: return false;
      case FlatOp.WordInteger: {
        const negative = first === 1;
        const count = second;
        if (count === 0) corrupt();
        let magnitude = u64();
        for (let i = 1; i < count; i++) magnitude = (magnitude << 64n) | u64();
        return negative ? -magnitude : magnitude;
      }
      case FlatOp.HexInteger: {
        const negative = first === 1;
        const magnitude = NativeBigInt('0x' + text());
        return negative ? -magnitude : magnitude;
      }
      case FlatOp.Text: return text();
      case FlatOp.StringObject: {
        const kind = named ?? text();
        return { type: 'string', kind, value: text() };
      }
      case FlatOp.Buffer: return octets();
      case FlatOp.ArrayBuffer: return arrayBuffer();
      case FlatOp.Array: {
        const count = u32();
        const array = new NativeArray(count);
        for (let i = 0; i < count; i++) array[i] = value();
        return array;
      }
      case FlatOp.Date: return new NativeDate(f64());
      case FlatOp.DateObject: {
        if (first === 1) {
          const kind = named ?? text();
          return { type: 'date', kind, date: new NativeDate(f64()) };
        }
        return { type: 'date', date: new NativeDate(f64()) };
      }
      case FlatOp.Oid: return { type: 'oid', oid: named ?? text() };
      case FlatOp.Set: {
        const oid = named ?? text();
        return { type: 'set', name: { type: 'oid', oid }, value: first === 1 ? text() : value() };
      }
      case FlatOp.BitString: {
        const bits = value();
        return first === 1 ? { type: 'bitstring', value: bits, unusedBits: second } : { type: 'bitstring', value: bits };
      }
      case FlatOp.Struct: {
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
      case FlatOp.Context: {
        const kind = named ?? text();
        const tag = u32();
        return { type: 'context', kind, value: tag, contains: value() };
      }
      case FlatOp.OidNull: return [{ type: 'oid', oid: named ?? text() }, null];
      case FlatOp.Extension: {
        const id = { type: 'oid', oid: named ?? text() };
        return first === 1 ? [id, true, octets()] : [id, octets()];
      }
      case FlatOp.Made: {
        const index = u32();
        if (made === undefined || !(index < made.length)) corrupt();
        return made[index];
      }
      default:
        return corrupt();
    }
  }

  // The views of the memory read last, kept for the next call: the addon
  // hands over the same scratch memory every time, and making two views of
  // it costs more than a small program's reading. Views of memory past the
  // scratch's size, a program's own, are not kept (nor it alive).
  const kKeptViews = 64 * 1024;
  var keptMemory, keptProgram, keptWords;
  function viewProgram(memory) {
    programBuffer = memory;
    if (memory === keptMemory && typedArrayLength(keptProgram) !== 0) {
      program = keptProgram;
      words = keptWords;
      return;
    }
    program = new NativeUint8Array(memory);
    words = new NativeUint32Array(memory, 0, typedArrayLength(program) >>> 2);
    if (typedArrayLength(program) <= kKeptViews) {
      keptMemory = memory;
      keptProgram = program;
      keptWords = words;
    }
  }

  // The operations are the first octets of an ArrayBuffer the addon reuses
  // from call to call, as many as their head says: nothing handed out may
  // point into it, and it is only ever passed to the built-ins taken above.
  // `programTexts` holds the texts, decoded at once (each text operand is a
  // length in UTF-16 code units cut from them in order: substring is cheap,
  // a decoding call per text is not). `made` holds the large byte values,
  // made by the addon (an Array without holes), or is undefined (left out)
  // when there are none.
  return function materialize(programMemory, programTexts, madeValues) {
    const outerProgram = program, outerWords = words, outerBuffer = programBuffer, outerMade = made;
    const outerAt = at, outerEnd = end, outerTexts = texts, outerTextAt = textAt;
    try {
      viewProgram(programMemory);
      const size = typedArrayLength(program);
      if (!(size >= kHeadWords * 4 && (size & 3) === 0)) corrupt();
      const textsAt = words[1];
      if (!(textsAt >= kHeadWords * 4 && textsAt <= size && (textsAt & 3) === 0)) corrupt();
      end = textsAt >>> 2;
      texts = programTexts;
      made = madeValues;
      at = kHeadWords;
      textAt = 0;
      const result = value();
      if (at !== end || textAt !== texts.length) corrupt();
      return result;
    } finally {
      program = outerProgram;
      words = outerWords;
      programBuffer = outerBuffer;
      made = outerMade;
      at = outerAt;
      end = outerEnd;
      texts = outerTexts;
      textAt = outerTextAt;
    }
  };
})()
