// Reads a caller's JavaScript value for the encoder and describes it in one
// byte program (see bridge/value_ops.hpp for the operation codes), which native
// code turns into the tree, checking every part of it again. Reading values
// here costs a fraction of one Node-API call per read. The reads, their order
// and the point where a failure stops them are those of the conversion:
// typeof first; then the Buffer, Date and Array tests with the host's
// semantics (any ArrayBufferView is a Buffer, a Proxy is never an Array);
// then the descriptive object's properties. Every rule of what is accepted
// is native code's: where a node may fail one (object identifier texts,
// string kinds other than those native code says accept every text, local
// time), the node is written and `verify` asks native code whether it
// stands; when it does not, reading stops there and native code reports the
// failure. An identifier that stands gets a number from native code, which
// the reader writes in place of its text from then on.
// The build writes the C++ numbers in place of the names ValueOp.*,
// FailReason.*, JsType.* and ErrorKind.*. Compiled once per JavaScript
// environment; evaluates to the factory that native code calls with its
// limits and helpers.
(function (maxDepth, minMillis, maxMillis, verify, propertyNames, keep, anyTextKindNames) {
  'use strict';
  // Taken once, so that later changes to these globals cannot reach in: the
  // block below is reused from call to call, so it is only ever handed to
  // these, never to a member looked up when the call runs.
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
  const getter = (prototype, name) => uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  const typedArrayTag = getter(typedArrayPrototype, Symbol.toStringTag);
  const typedArrayBuffer = getter(typedArrayPrototype, 'buffer');
  const typedArrayOffset = getter(typedArrayPrototype, 'byteOffset');
  const typedArrayLength = getter(typedArrayPrototype, 'byteLength');
  const dataViewBuffer = getter(DataView.prototype, 'buffer');
  const dataViewOffset = getter(DataView.prototype, 'byteOffset');
  const dataViewLength = getter(DataView.prototype, 'byteLength');
  const arrayBufferLength = getter(ArrayBuffer.prototype, 'byteLength');
  const setBytes = uncurry(typedArrayPrototype.set);
  const setFloat64 = uncurry(DataView.prototype.setFloat64);
  const setBigInt64 = uncurry(DataView.prototype.setBigInt64);
  const charCodeAt = uncurry(String.prototype.charCodeAt);
  const sliceText = uncurry(String.prototype.slice);
  const isWellFormed = uncurry(String.prototype.isWellFormed);
  const toStringHex = uncurry(BigInt.prototype.toString);
  const dateTime = uncurry(Date.prototype.getTime);
  const toObject = uncurry(Object.prototype.valueOf);
  const encodeInto = uncurry(TextEncoder.prototype.encodeInto);
  const encoder = new TextEncoder();
  const { isArray } = Array;
  const { isView } = ArrayBuffer;
  const { isDate, isProxy, isExternal, isArrayBuffer } = process.getBuiltinModule('node:util').types;
  const NativeUint8Array = Uint8Array;
  const NativeDataView = DataView;
  const NativeSet = Set;
  const setHas = uncurry(Set.prototype.has);
  const setAdd = uncurry(Set.prototype.add);
  const NativeMap = Map;
  const mapGet = uncurry(Map.prototype.get);
  const mapSet = uncurry(Map.prototype.set);
  const mapSize = getter(Map.prototype, 'size');

  // Programs up to this size keep their block for the next call.
  const kKeptBlock = 1 << 20;
  // Views from this size on are handed to `keep`, which copies them straight
  // into native memory when they are read, instead of into the program and
  // from there into the tree; the length operand then says so.
  const kKeptFrom = 1024;
  const KEPT = 0xffffffff;
  // Thrown to stop reading at a failure; never reaches the caller.
  const stop = {};
  const kNoBytes = new NativeUint8Array(0);
  // Identifier texts that native code found to stand, each with the number
  // that names it, or true where native code gave none: the check depends on
  // the text alone, so names such as "commonName" are checked once. Bounded
  // in count and in length, because callers choose the texts and a long one
  // would be held for the life of the process.
  const kStandingOids = 256;
  const kStandingLength = 128;
  const standingOids = new NativeMap();
  // Alike, the texts of string objects that native code found to stand, a
  // Set of them for each kind: that check depends on the kind and the text
  // alone. Only kinds that stood are keys, so the count bounds the Map too.
  const kStandingTexts = 256;
  const standingTexts = new NativeMap();
  var standingTextCount = 0;
  const anyTextKinds = new NativeSet();
  for (let i = 0; i < anyTextKindNames.length; i++) setAdd(anyTextKinds, anyTextKindNames[i]);

  const kFirstBlock = 4096;
  // The block goes back to native code whole, the program after a length of
  // four octets, so that no view of it is made per call.
  const kHeader = 4;
  // `var`s: a `let` that the functions below read is checked for its
  // temporal dead zone at every read, even in optimised code.
  var block, blockBuffer, view, capacity;
  var at = 0;
  var busy = false;
  fresh();

  // The first `length` octets of the block, or those from `start` on: a view
  // made by the constructor taken above, which no species lookup can steer.
  function blockView(start, length) {
    return new NativeUint8Array(blockBuffer, start, length);
  }
  // The check stays small enough to be inlined into every write; growing is
  // kept apart.
  function reserve(n) {
    if (at + n > capacity) grow(n);
  }
  function grow(n) {
    let size = capacity > 0 ? capacity * 2 : kFirstBlock;
    while (size < at + n) size *= 2;
    const larger = new NativeUint8Array(size);
    setBytes(larger, blockView(0, at), 0);
    use(larger);
  }
  function u8(value) {
    reserve(1);
    block[at++] = value;
  }
  function u32(value) {
    reserve(4);
    put32(at, value);
    at += 4;
  }
  // Little-endian, one octet at a time: stores the compiler keeps inline,
  // where a DataView method is a call.
  function put32(offset, value) {
    block[offset] = value;
    block[offset + 1] = value >>> 8;
    block[offset + 2] = value >>> 16;
    block[offset + 3] = value >>> 24;
  }
  const kMinInt64 = -(2n ** 63n), kMaxInt64 = 2n ** 63n - 1n;
  function i64(value) {
    reserve(8);
    setBigInt64(view, at, value, true);
    at += 8;
  }
  function f64(value) {
    reserve(8);
    setFloat64(view, at, value, true);
    at += 8;
  }
  // UTF-8, a lone surrogate written as U+FFFD as the host writes it; true
  // when every character was ASCII. Each character is stored as one octet
  // first, with no test in the loop but the bound; the rare text that holds
  // another is written again from its first such character on. `n` is
  // `s.length`, read by the caller: one read here would see every kind of
  // string the reader meets (sliced, flat, internalised, joined) and fall
  // back to a generic lookup, where each caller's read sees few kinds.
  function text(s, n) {
    reserve(4 + 3 * n);
    const start = at + 4;
    const octets = block;
    let seen = 0;
    for (let i = 0; i < n; i++) {
      const c = charCodeAt(s, i);
      seen |= c;
      octets[start + i] = c;
    }
    let end = start + n;
    if (seen >= 0x80) {
      let i = 0;
      while (charCodeAt(s, i) < 0x80) i++;
      end = start + i + encodeInto(encoder, i ? sliceText(s, i) : s, blockView(start + i)).written;
    }
    put32(at, end - start);
    at = end;
    return seen < 0x80;
  }
  // UTF-16 big-endian units exactly as held, so that native code sees a lone surrogate.
  function units(s) {
    const n = s.length;
    u32(n);
    reserve(2 * n);
    for (let i = 0; i < n; i++) {
      const c = charCodeAt(s, i);
      block[at++] = c >> 8;
      block[at++] = c & 0xff;
    }
  }
  function octets(bytes) {
    const n = typedArrayLength(bytes);
    if (n >= kKeptFrom) {
      keep(bytes);
      return u32(KEPT);
    }
    u32(n);
    reserve(n);
    setBytes(block, bytes, at);
    at += n;
  }
  function fail(reason) {
    u8(ValueOp.Fail);
    u8(reason);
  }
  function failKind(kind) {
    fail(FailReason.Kind);
    u8(kind);
    throw stop;
  }
  // Stops unless native code accepts the node written from `start` on.
  function check(start) {
    if (verify(block, start, at) === false) throw stop;
  }

  // The bytes an ArrayBufferView covers, as the host's Buffer reading sees
  // them (none when its buffer is detached).
  function viewBytes(value) {
    const tag = typedArrayTag(value);
    const length = tag === undefined ? dataViewLength(value) : typedArrayLength(value);
    if (length === 0) return kNoBytes;
    if (tag === 'Uint8Array') return value;
    return tag === undefined
      ? new NativeUint8Array(dataViewBuffer(value), dataViewOffset(value), length)
      : new NativeUint8Array(typedArrayBuffer(value), typedArrayOffset(value), length);
  }
  // Tests of `typeof x === '…'` compile to type checks; a switch on typeof
  // would build the type's name first.
  function typeNumber(value) {
    if (typeof value === 'string') return JsType.String;
    if (typeof value === 'number') return JsType.Number;
    if (typeof value === 'object') return value === null ? JsType.Null : isExternal(value) ? JsType.External : JsType.Object;
    if (typeof value === 'undefined') return JsType.Undefined;
    if (typeof value === 'boolean') return JsType.Boolean;
    if (typeof value === 'symbol') return JsType.Symbol;
    if (typeof value === 'function') return JsType.Function;
    return JsType.BigInt;
  }
  // Array.isArray throws for a revoked Proxy, which the host's test, like
  // every Proxy, finds no Array.
  function isRealArray(value) {
    try {
      if (!isArray(value)) return false;
    } catch {
      return false;
    }
    return !isProxy(value);
  }

  // The value of a property read, which must be of one type. The read is the
  // caller's, with the name written out, so that it is not a keyed one.
  function typed(value, name, expected) {
    const type = typeNumber(value);
    if (type !== expected) {
      fail(FailReason.Mismatch);
      text(name, name.length);
      u8(expected);
      u8(type);
      throw stop;
    }
    return value;
  }

  // The object tests stay in here and Dates and BigInts go to functions of
  // their own, so that this stays small enough for the compiler to inline
  // into an Array's loop: an item costs no call before its kind's own.
  function node(value, depth) {
    if (depth > maxDepth) {
      fail(FailReason.TooDeep);
      throw stop;
    }
    if (typeof value === 'object') {
      if (value === null) return u8(ValueOp.Null);
      if (isView(value)) {
        u8(ValueOp.Bytes);
        return octets(viewBytes(value));
      }
      if (isRealArray(value)) return arrayNode(value, depth);
      if (isDate(value)) return date(value);
      // Reading a property of an external runs no code and gives undefined,
      // so the costlier external test waits until `type` is not a string.
      const type = value.type;
      if (typeof type !== 'string') {
        if (isExternal(value)) {
          fail(FailReason.NoEncoding);
          throw stop;
        }
        failKind(ErrorKind.UnknownObject);
      }
      switch (type) {
        case 'oid': return identifier(value.oid);
        case 'set': return set(value);
        case 'string': return stringFields(value);
        case 'date': return dateObject(value);
        case 'bitstring': return bitString(value);
        case 'struct': return struct(value, depth);
        case 'context': return context(value, depth);
        default: failKind(ErrorKind.UnknownFieldProperty);
      }
    }
    if (typeof value === 'string') {
      u8(ValueOp.Text);
      return text(value, value.length);
    }
    if (typeof value === 'number') {
      u8(ValueOp.Number);
      return f64(value);
    }
    if (typeof value === 'undefined') return u8(ValueOp.Undefined);
    if (typeof value === 'boolean') return u8(value ? ValueOp.True : ValueOp.False);
    if (typeof value === 'bigint') return bigInt(value);
    fail(FailReason.NoEncoding);
    throw stop;
  }

  function date(value) {
    const time = dateTime(value);
    u8(ValueOp.Date);
    f64(time);
    // Native code refuses it with its own failure.
    if (!(time >= minMillis && time <= maxMillis)) throw stop;
  }

  function bigInt(value) {
    // Within 64 bits it goes whole, spared the text: the octets are the same.
    if (value >= kMinInt64 && value <= kMaxInt64) {
      u8(ValueOp.Int64);
      return i64(value);
    }
    u8(ValueOp.BigInt);
    const negative = value < 0n;
    u8(negative ? 1 : 0);
    const hex = toStringHex(negative ? -value : value, 16);
    return hex.length & 1 ? text('0' + hex, hex.length + 1) : text(hex, hex.length);
  }

  function arrayNode(array, depth) {
    u8(ValueOp.Array);
    const length = array.length;
    for (let i = 0; i < length; i++) {
      const item = array[i];
      // An undefined item (a hole) writes nothing: a sparse array costs no program.
      if (item !== undefined) node(item, depth + 1);
    }
    u8(ValueOp.End);
  }

  // The `oid` property's value, read by the caller.
  function identifier(read) {
    const value = typed(read, 'oid', JsType.String);
    const standing = mapGet(standingOids, value);
    if (typeof standing === 'number') {
      u8(ValueOp.OidRef);
      return u32(standing);
    }
    const start = at;
    u8(ValueOp.Oid);
    // Units only where UTF-8 would hide a lone surrogate from native code.
    if (!text(value, value.length) && !isWellFormed(value)) {
      at = start;
      u8(ValueOp.OidUnits);
      units(value);
    }
    if (standing) return;
    const found = verify(block, start, at);
    if (found === false) throw stop;
    if (mapSize(standingOids) < kStandingOids && value.length <= kStandingLength) {
      mapSet(standingOids, value, found);
    }
  }

  function set(object) {
    const name = object.name;
    if (typeof name !== 'object' || name === null) typed(name, 'name', JsType.Object);
    // Every read of an external gives undefined and runs no code, so an
    // identifier that is a string proves `name` none, sparing the costlier
    // external test.
    const read = name.oid;
    if (typeof read !== 'string') typed(name, 'name', JsType.Object);
    u8(ValueOp.Set);
    identifier(read);
    const value = object.value;
    if (typeof value === 'string') {
      u8(ValueOp.Text);
      return text(value, value.length);
    }
    // undefined and null cannot be made objects: the host's TypeError reaches the caller.
    stringFields(toObject(value));
  }

  // Native code names the kinds that accept every text; it checks the others.
  function stringFields(object) {
    const kind = object.kind;
    const value = object.value;
    if (typeof kind !== 'string' || typeof value !== 'string') failKind(ErrorKind.UnknownStringFormat);
    const start = at;
    u8(ValueOp.StringObject);
    text(kind, kind.length);
    text(value, value.length);
    if (setHas(anyTextKinds, kind)) return;
    let texts = mapGet(standingTexts, kind);
    if (texts !== undefined && setHas(texts, value)) return;
    check(start);
    if (standingTextCount === kStandingTexts || value.length > kStandingLength) return;
    if (texts === undefined) mapSet(standingTexts, kind, (texts = new NativeSet()));
    setAdd(texts, value);
    standingTextCount++;
  }

  function dateObject(object) {
    const kind = object.kind;
    const date = object.date;
    if (!isDate(date)) failKind(ErrorKind.UnknownDateFormat);
    const start = at;
    u8(ValueOp.DateObject);
    const name = typeof kind === 'string' ? kind : 'default';
    text(name, name.length);
    f64(dateTime(date));
    check(start);
  }

  function bitString(object) {
    const value = object.value;
    if (!isView(value)) failKind(ErrorKind.InvalidBitString);
    const unused = object.unusedBits;
    const type = typeNumber(unused);
    let count = 0;
    if (type === JsType.Number) {
      count = (unused >>> 0) & 0xff; // the low eight bits, unchecked
    } else if (type > JsType.Null) {
      const name = 'unusedBits';
      fail(FailReason.OptionalMismatch);
      text(name, name.length);
      u8(JsType.Number);
      u8(type);
      throw stop;
    }
    // Read last: a getter of unusedBits may still change the bytes.
    u8(ValueOp.BitString);
    u8(count);
    octets(viewBytes(value));
  }

  // `fieldNames` in order, repeats kept, then every other enumerable string
  // key of `contains` (own and inherited) in the host's order.
  function members(object, contains) {
    const names = [];
    const seen = new NativeSet();
    if ('fieldNames' in object) {
      const listed = typed(object.fieldNames, 'fieldNames', JsType.Object);
      if (!isRealArray(listed)) {
        fail(FailReason.NotArray);
        throw stop;
      }
      const length = listed.length;
      for (let i = 0; i < length; i++) {
        const name = listed[i];
        if (typeof name !== 'string') {
          fail(FailReason.FieldName);
          u8(typeNumber(name));
          throw stop;
        }
        names[names.length] = name;
        setAdd(seen, name);
      }
    }
    const keys = propertyNames(contains);
    for (let i = 0; i < keys.length; i++) {
      const key = keys[i];
      if (!setHas(seen, key)) {
        setAdd(seen, key);
        names[names.length] = key;
      }
    }
    return names;
  }

  function struct(object, depth) {
    if (!('contains' in object)) failKind(ErrorKind.UnknownObject);
    const contains = typed(object.contains, 'contains', JsType.Object);
    const names = members(object, contains);
    u8(ValueOp.Struct);
    for (let i = 0; i < names.length; i++) {
      const name = names[i];
      if (!(name in contains)) continue;
      const value = contains[name];
      if (value !== undefined) node(value, depth + 1);
    }
    u8(ValueOp.End);
  }

  function context(object, depth) {
    const kind = typed(object.kind, 'kind', JsType.String);
    const tag = typed(object.value, 'value', JsType.Number) >>> 0;
    const explicit = kind === 'explicit';
    if (!explicit && kind !== 'implicit') failKind(ErrorKind.InvalidContextNonSequence);
    const contains = object.contains;
    u8(ValueOp.Context);
    u8(explicit ? 1 : 0);
    u32(tag);
    // The inner value of an implicit tag: an ArrayBuffer gives its bytes.
    if (!explicit && isArrayBuffer(contains)) {
      u8(ValueOp.Bytes);
      return octets(arrayBufferLength(contains) ? new NativeUint8Array(contains) : kNoBytes);
    }
    node(contains, depth + 1);
  }

  // The block holding the program of one value after its length; a getter's
  // own exception propagates. A call from inside a getter (the encoder used
  // while reading) gets its own block.
  function fresh() {
    use(new NativeUint8Array(kFirstBlock));
  }
  function use(larger) {
    block = larger;
    blockBuffer = typedArrayBuffer(block);
    view = new NativeDataView(blockBuffer);
    capacity = typedArrayLength(block);
  }

  return function readValue(value) {
    const outer = busy ? { block, blockBuffer, view, capacity, at } : null;
    // A block whose memory is gone (it never leaves this script but for
    // native code, so this is a guard, not a path) is replaced rather than
    // written.
    if (outer || typedArrayLength(block) !== capacity) fresh();
    busy = true;
    at = kHeader;
    try {
      try {
        node(value, 0);
      } catch (error) {
        if (error !== stop) throw error;
      }
      put32(0, at - kHeader);
      return block;
    } finally {
      if (outer) {
        ({ block, blockBuffer, view, capacity, at } = outer);
      } else {
        busy = false;
        if (capacity > kKeptBlock) fresh();
      }
    }
  };
})
