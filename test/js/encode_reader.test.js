'use strict';
// JStoASN1 reads values with the host's semantics: a Proxy is never an
// Array, every ArrayBufferView is a Buffer, holes read through the
// prototype, numbers saturate as Node-API converts them, and a call from
// inside a getter converts its own value.
const test = require('node:test');
const assert = require('node:assert');
const { JStoASN1, ASN1Encoder } = require('../../lib');

const der = (value) => Buffer.from(JStoASN1(value).toBER()).toString('hex');

test('a Proxy of an array is read as a descriptive object', () => {
  assert.throws(() => JStoASN1(new Proxy([1], {})), { code: 'GenericFailure', message: 'Unable to handle this object' });
  const typed = new Proxy([1], { get: (t, key) => (key === 'type' ? 'oid' : key === 'oid' ? '2.5.4.3' : t[key]) });
  assert.strictEqual(der(typed), '0603550403');
  assert.throws(() => JStoASN1({ type: 'struct', contains: {}, fieldNames: new Proxy([], {}) }),
    { code: 'GenericFailure', message: 'ArrayExpected, Object is not array' });
  // A revoked one too: the first read of it is what throws.
  const { proxy, revoke } = Proxy.revocable([], {});
  revoke();
  assert.throws(() => JStoASN1(proxy), { name: 'TypeError', message: "Cannot perform 'get' on a proxy that has been revoked" });
  assert.throws(() => JStoASN1({ type: 'struct', contains: {}, fieldNames: proxy }),
    { code: 'GenericFailure', message: 'ArrayExpected, Object is not array' });
});

test('every ArrayBufferView gives the bytes it covers', () => {
  const bytes = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);
  assert.strictEqual(der(new DataView(bytes.buffer, 2, 3)), '0403030405');
  assert.strictEqual(der(new Uint16Array(bytes.buffer, 2, 2)), '040403040506');
  assert.strictEqual(der(new Float64Array(bytes.buffer)), '04080102030405060708');
  assert.strictEqual(der(bytes.subarray(6)), '04020708');
  const shadowed = Buffer.from([9, 9]);
  Object.defineProperty(shadowed, 'length', { value: 1 });
  assert.strictEqual(der(shadowed), '04020909');
  assert.strictEqual(der({ type: 'bitstring', value: new Uint16Array([0xf00f]), unusedBits: 0 }), '0303000ff0');
  const detached = new Uint8Array(4);
  structuredClone(detached.buffer, { transfer: [detached.buffer] });
  assert.strictEqual(der(detached), '0400');
});

test('holes of a sparse array read through the prototype', () => {
  // eslint-disable-next-line no-sparse-arrays
  const sparse = [, 2];
  assert.strictEqual(der(sparse), '3003020102');
  Array.prototype[0] = 7;
  try {
    assert.strictEqual(der(sparse), '3006020107020102');
  } finally {
    delete Array.prototype[0];
  }
  const huge = [];
  huge.length = 1e6;
  huge[999999] = null;
  assert.strictEqual(der(huge), '30020500');
});

test('numbers convert as Node-API converts them to int64', () => {
  assert.strictEqual(der(2 ** 64), '02087fffffffffffffff');
  assert.strictEqual(der(-(2 ** 64)), '02088000000000000000');
  assert.strictEqual(der(-Infinity), '020100');
  assert.strictEqual(der(-0.5), '020100');
  assert.strictEqual(der(2 ** 53 + 2), '020720000000000002');
});

test('getters see a conversion started inside them through', () => {
  const inner = { type: 'oid', get oid() { return Buffer.from(JStoASN1([1, 'x']).toBER()).toString('hex').slice(0, 4) === '3006' ? '2.5.4.3' : '1.1'; } };
  assert.strictEqual(der([inner, 5]), '3008' + '0603550403' + '020105');
});

test('a conversion inside a getter keeps its own instance and its own failure', () => {
  const failureOf = (convert) => {
    try {
      convert();
    } catch (error) {
      return `${error.code}: ${error.message}`;
    }
    return 'no failure';
  };
  const symbolFailure = failureOf(() => JStoASN1(Symbol('s')));
  const cases = [
    { name: 'new ASN1Encoder', inner: () => Buffer.from(new ASN1Encoder(5).toBER()).toString('hex'), seen: '020105' },
    { name: 'JStoASN1', inner: () => JStoASN1('x').toBase64(), seen: 'EwF4' },
    { name: 'a failing JStoASN1', inner: () => failureOf(() => JStoASN1(Symbol('s'))), seen: symbolFailure },
    { name: 'a failing new ASN1Encoder', inner: () => failureOf(() => new ASN1Encoder(Symbol('s'))), seen: symbolFailure },
  ];
  for (const { name, inner, seen } of cases) {
    let innerSaw;
    const outer = Object.defineProperty([], 0, { get() { innerSaw = inner(); return null; } });
    for (const convert of [() => JStoASN1(outer), () => new ASN1Encoder(outer)]) {
      assert.strictEqual(Buffer.from(convert().toBER()).toString('hex'), '30020500', name);
      assert.strictEqual(innerSaw, seen, name);
    }
  }
});

test('bytes are taken as they are when read, however large, before later getters run', () => {
  // Short views go into the program, longer ones are copied out, the longest into Buffers of their own.
  for (const size of [8, 1024, 70000, 1 << 20]) {
    const first = Buffer.alloc(size, 1);
    const second = new Uint8Array(size).fill(2);
    const later = { type: 'bitstring', value: second, get unusedBits() { first.fill(3); return 0; } };
    const nested = { type: 'oid', get oid() { JStoASN1([Buffer.alloc(size, 4), first]); second.fill(5); return '2.5.4.3'; } };
    const out = Buffer.from(JStoASN1([first, later, second, nested, first]).toBER());
    const parts = require('../../lib').ASN1toJS(out);
    assert.deepStrictEqual(parts[0], Buffer.alloc(size, 1), `size ${size}`);
    assert.deepStrictEqual(parts[1].value, Buffer.alloc(size, 2));
    assert.deepStrictEqual(parts[2], Buffer.alloc(size, 2));
    assert.strictEqual(parts[3].oid, 'commonName');
    assert.deepStrictEqual(parts[4], Buffer.alloc(size, 3));
  }
});

test('identifier names and texts are checked alike on every conversion', () => {
  const name = { type: 'oid', oid: 'commonName' };
  for (let i = 0; i < 300; i++) {
    assert.strictEqual(der([name]), '30050603550403');
    assert.strictEqual(der({ type: 'oid', oid: `2.+5.${i}` }), der({ type: 'oid', oid: `2.5.${i}` }));
    assert.throws(() => JStoASN1({ type: 'oid', oid: `name${i}` }), { code: 'GenericFailure', message: 'Unable to handle this OID' });
  }
  assert.strictEqual(der({ type: 'set', name, value: 'a' }), '310a3008060355040313016' + '1');
  assert.throws(() => JStoASN1({ type: 'oid', oid: '\ud800' }),
    { code: 'GenericFailure', message: 'InvalidArg, invalid utf-16: lone surrogate found' });
});

test('string-object texts are checked alike on every conversion', () => {
  const string = (kind, value) => ({ type: 'string', kind, value });
  const tlv = (tag, text) => tag + text.length.toString(16).padStart(2, '0') + Buffer.from(text).toString('hex');
  const invalid = { code: 'GenericFailure', message: 'Invalid string for ASN.1 encoding' };
  // Reading stops at a text that does not stand, before a later getter runs.
  let later = 0;
  const after = { get type() { later++; return 'oid'; }, oid: '2.5.4.3' };
  // A text that stands for one kind is checked again for another.
  const name = { oid: '2.5.4.3' };
  assert.strictEqual(der(string('ia5', 'a@b')), tlv('16', 'a@b'));
  assert.throws(() => JStoASN1([string('printable', 'a@b'), after]), invalid);
  assert.strictEqual(der({ type: 'set', name, value: { kind: 'ia5', value: 'a@b' } }),
    der({ type: 'set', name, value: string('ia5', 'a@b') }));
  assert.throws(() => JStoASN1([{ type: 'set', name, value: { kind: 'printable', value: 'a@b' } }, after]), invalid);
  // More distinct texts than are remembered, each met twice.
  for (let round = 0; round < 2; round++) {
    for (let i = 0; i < 300; i++) {
      assert.strictEqual(der(string('printable', `n ${i}`)), tlv('13', `n ${i}`));
      assert.throws(() => JStoASN1([string('printable', `n@${i}`), after]), invalid);
      assert.throws(() => JStoASN1([string('ia5', `n\u00e9${i}`), after]), invalid);
    }
  }
  assert.strictEqual(later, 0);
});

test('each text is encoded alone, however texts meet', () => {
  const utf8 = (text) => {
    const bytes = Buffer.from(text);
    return `0c${bytes.length.toString(16).padStart(2, '0')}${bytes.toString('hex')}`;
  };
  // Halves of a surrogate pair in neighbouring texts stay two lone halves.
  const texts = ['a\ud83d', '\ude00b', '\ud83d', '\ude00', 'é\ud83d\ude00', '', '\ude00\ud83d'];
  const expected = texts.map((text) => (text ? utf8(text) : '1300')).join('');
  assert.strictEqual(der(texts), `30${(expected.length / 2).toString(16)}${expected}`);
  const set = (value) => ({ type: 'set', name: { type: 'oid', oid: '2.5.4.3' }, value });
  assert.strictEqual(der([set('\ud83d'), { type: 'string', kind: 'utf8', value: '\ude00' }]),
    der([set('\ufffd'), { type: 'string', kind: 'utf8', value: '\ufffd' }]));
});

test('reading stops at the first failure: later getters do not run', () => {
  const log = [];
  const later = { get type() { log.push('later'); return 'oid'; }, oid: '2.5.4.3' };
  const rows = [
    { type: 'oid', oid: '3.1' },
    { type: 'oid', oid: 'nosuchname' },
    { type: 'string', kind: 'printable', value: 'é' },
    { type: 'set', name: { oid: '2.5.4.3' }, value: { kind: 'ia5', value: 'é' } },
    { type: 'date', kind: 'utc', date: new Date('2051-06-01T00:00:00Z') },
    new Date(NaN),
  ];
  for (const first of rows) {
    log.length = 0;
    assert.throws(() => JStoASN1([first, later]));
    assert.deepStrictEqual(log, [], JSON.stringify(first));
  }
  assert.strictEqual(der([{ type: 'oid', oid: 'commonName' }, later]), '300a0603550403' + '0603550403');
  assert.deepStrictEqual(log, ['later']);
});

test('struct keys come from the host, getters and traps in order', () => {
  const log = [];
  const contains = new Proxy({ b: 1, a: 2 }, {
    ownKeys(t) { log.push('ownKeys'); return Reflect.ownKeys(t); },
    has(t, key) { log.push(`has ${String(key)}`); return Reflect.has(t, key); },
    get(t, key) { log.push(`get ${String(key)}`); return Reflect.get(t, key); },
  });
  assert.strictEqual(der({ type: 'struct', contains }), '3006020101020102');
  assert.deepStrictEqual(log, ['ownKeys', 'has b', 'get b', 'has a', 'get a']);
  const boom = new Error('keys');
  const throwing = new Proxy({}, { ownKeys() { throw boom; } });
  assert.throws(() => JStoASN1({ type: 'struct', contains: throwing }), (error) => error === boom);
});

test('the reader does not use globals changed after loading', () => {
  const saved = { isView: ArrayBuffer.isView, isArray: Array.isArray, set: Uint8Array.prototype.set };
  ArrayBuffer.isView = () => false;
  Array.isArray = () => false;
  Uint8Array.prototype.set = () => { throw new Error('patched'); };
  try {
    assert.strictEqual(der([Buffer.from([1])]), '3003040101');
  } finally {
    Object.assign(ArrayBuffer, { isView: saved.isView });
    Object.assign(Array, { isArray: saved.isArray });
    Uint8Array.prototype.set = saved.set;
  }
});
