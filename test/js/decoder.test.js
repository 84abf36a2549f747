'use strict';
// The ASN1Decoder class: construction from each byte source, the factories,
// every extraction method on matching and mismatching input, and receivers.
const test = require('node:test');
const assert = require('node:assert');
const { ASN1Decoder, Asn1Iterator, ASN1toJS, JStoASN1 } = require('../../lib');

const hex = (text) => Buffer.from(text, 'hex');
const ascii = (text) => Buffer.from(text, 'latin1').toString('hex');
const failure = (message, code = 'GenericFailure') => ({ failure: { code, message } });
const kMalformed = failure('The provided ASN1 data is malformed and cannot be decoded');
const kUnknownString = failure('The provided string is of an unknown format');

function expectResult(run, expected) {
  if (expected && expected.failure) {
    assert.throws(run, (error) => {
      assert.deepStrictEqual({ code: error.code, message: error.message }, expected.failure);
      return true;
    });
    return;
  }
  const actual = run();
  assert.deepStrictEqual(actual, expected);
  if (expected && expected.constructor === Object) assert.deepStrictEqual(Object.keys(actual), Object.keys(expected));
}

test('members are registered in order with their attributes', () => {
  const methods = ['intoArray', 'intoBigInt', 'intoBitString', 'intoBool', 'intoBuffer', 'intoBytes',
    'intoContextTag', 'intoDate', 'intoInteger', 'intoOid', 'intoString'];
  assert.deepStrictEqual(Object.getOwnPropertyNames(ASN1Decoder.prototype), ['constructor', ...methods]);
  for (const name of methods) {
    const { writable, enumerable, configurable } = Object.getOwnPropertyDescriptor(ASN1Decoder.prototype, name);
    assert.deepStrictEqual({ writable, enumerable, configurable }, { writable: true, enumerable: true, configurable: true });
  }
  for (const name of ['fromBase64', 'fromBuffer', 'fromHex']) {
    const { writable, enumerable, configurable, value } = Object.getOwnPropertyDescriptor(ASN1Decoder, name);
    assert.deepStrictEqual({ writable, enumerable, configurable }, { writable: false, enumerable: false, configurable: false });
    assert.strictEqual(typeof value, 'function');
    assert.ok(!(name in ASN1Decoder.prototype));
  }
});

// [label, how the instance is made, expected intoInteger or failure]
const kConstruction = [
  ['an array of numbers', () => new ASN1Decoder([2, 1, 5]), 5],
  ['a Buffer', () => new ASN1Decoder(hex('020105')), 5],
  ['an ArrayBuffer', () => new ASN1Decoder(new Uint8Array([2, 1, 5]).buffer), 5],
  ['fromBuffer', () => ASN1Decoder.fromBuffer(hex('020105')), 5],
  ['fromHex', () => ASN1Decoder.fromHex('020105'), 5],
  ['fromHex in upper case', () => ASN1Decoder.fromHex('0201FF'), -1],
  ['fromBase64', () => ASN1Decoder.fromBase64(hex('020105').toString('base64')), 5],
  ['trailing octets stay and are ignored', () => new ASN1Decoder(hex('020105ffff')), 5],
  ['an array holding 256', () => new ASN1Decoder([256]),
    failure('GenericFailure, The 32-bit value 256 does not fit in a byte')],
  ['a string is no byte source', () => new ASN1Decoder('020105'), failure('InvalidArg')],
  ['fromHex of odd length', () => ASN1Decoder.fromHex('02010'), kUnknownString],
  ['fromHex of a non-digit', () => ASN1Decoder.fromHex('0G'), kUnknownString],
  ['fromHex of zz', () => ASN1Decoder.fromHex('zz'), kUnknownString],
  ['fromHex does not try Base64', () => ASN1Decoder.fromHex('BQA='), kUnknownString],
  ['fromHex of a number', () => ASN1Decoder.fromHex(5),
    failure('Expect value to be String, but received Number', 'InvalidArg')],
  ['fromBase64 with a line break', () => ASN1Decoder.fromBase64('BQ\nA='), kUnknownString],
  ['fromBase64 with one symbol left over', () => ASN1Decoder.fromBase64('B'), kUnknownString],
  ['fromBuffer of an array', () => ASN1Decoder.fromBuffer([2, 1, 5]), failure('Expected a Buffer value', 'InvalidArg')],
];

for (const [label, make, expected] of kConstruction)
  test(`construct from ${label}`, () => expectResult(() => make().intoInteger(), expected));

test('fromBase64 gives 05 00 for padded and unpadded text', () => {
  for (const text of ['BQA=', 'BQA']) assert.deepStrictEqual(ASN1Decoder.fromBase64(text).intoArray(), []);
  assert.strictEqual(ASN1Decoder.fromBase64('AQH/').intoBool(), true);
});

test('factories make real instances without running the constructor on their argument', () => {
  const made = ASN1Decoder.fromHex('');
  assert.ok(made instanceof ASN1Decoder);
  expectResult(() => made.intoBool(), kMalformed);
});

// [label, hex, method, expected]
const kExtraction = [
  ['intoBool 01 01 FF', '0101ff', 'intoBool', true],
  ['intoBool 01 01 01', '010101', 'intoBool', true],
  ['intoBool 01 01 00', '010100', 'intoBool', false],
  ['intoBool of two octets', '01020000', 'intoBool', kMalformed],
  ['intoBool on an INTEGER', '020101', 'intoBool', kMalformed],
  ['intoInteger', '0201ff', 'intoInteger', -1],
  ['intoInteger of a non-minimal 2^63-1', '0209007fffffffffffffff', 'intoInteger', 2 ** 63 - 1],
  ['intoInteger of 2^64', '0209010000000000000000', 'intoInteger', kMalformed],
  ['intoInteger on a BOOLEAN', '0101ff', 'intoInteger', kMalformed],
  ['intoBigInt of 2^64', '0209010000000000000000', 'intoBigInt', 2n ** 64n],
  ['intoBigInt of -1', '0201ff', 'intoBigInt', -1n],
  ['intoBigInt on a NULL', '0500', 'intoBigInt', kMalformed],
  ['intoString of a UTF8String', '0c02c3a9', 'intoString', '\u00e9'],
  ['intoString of an IA5String is plain', '1603616263', 'intoString', 'abc'],
  ['intoString of a BMPString', '1e020041', 'intoString', 'A'],
  ['intoString of a UniversalString', '1c0400000041', 'intoString', 'A'],
  ['intoString of a TeletexString', '140141', 'intoString', kUnknownString],
  ['intoString of a context tag', '800141', 'intoString', kUnknownString],
  ['intoString of bad UTF-8', '0c01ff', 'intoString', kMalformed],
  ['intoString of a NULL', '0500', 'intoString', kUnknownString],
  ['intoBytes', '0403010203', 'intoBytes', [1, 2, 3]],
  ['intoBytes of a segmented OCTET STRING', '2480040101040102 0000'.replace(' ', ''), 'intoBytes', [1, 2]],
  ['intoBytes on a BIT STRING', '030100', 'intoBytes', kMalformed],
  ['intoBuffer', '04020102', 'intoBuffer', Buffer.from([1, 2])],
  ['intoBuffer of an empty OCTET STRING', '0400', 'intoBuffer', Buffer.alloc(0)],
  ['intoBuffer on an INTEGER', '020101', 'intoBuffer', kMalformed],
  ['intoBitString', '030206c0', 'intoBitString', { type: 'bitstring', value: Buffer.from([0xc0]), unusedBits: 6 }],
  ['intoBitString of empty contents', '0300', 'intoBitString', { type: 'bitstring', value: Buffer.alloc(0), unusedBits: 0 }],
  ['intoBitString on an OCTET STRING', '0400', 'intoBitString', kMalformed],
  ['intoOid', '0603550403', 'intoOid', { type: 'oid', oid: 'commonName' }],
  ['intoOid dotted', '06022a03', 'intoOid', { type: 'oid', oid: '1.2.3' }],
  ['intoOid without arcs', '0600', 'intoOid', kMalformed],
  ['intoDate of a UTCTime at the epoch', '170d' + ascii('700101000000Z'), 'intoDate', new Date(0)],
  ['intoDate of UTCTime 50 is 1950', '170d' + ascii('500101000000Z'), 'intoDate', new Date('1950-01-01T00:00:00Z')],
  ['intoDate truncates sub-milliseconds', '1814' + ascii('20240229120000.1239Z'), 'intoDate',
    new Date('2024-02-29T12:00:00.123Z')],
  ['intoDate of 2050 is a Date too', '180f' + ascii('20500101000000Z'), 'intoDate', new Date('2050-01-01T00:00:00Z')],
  ['intoDate before the epoch truncates toward the earlier instant', '1814' + ascii('19691231235959.9999Z'),
    'intoDate', new Date('1969-12-31T23:59:59.999Z')],
  ['intoDate of a bad text', '170d' + ascii('991331235959Z'), 'intoDate', failure('input is out of range')],
  ['intoDate on an INTEGER', '020101', 'intoDate', kMalformed],
  ['intoContextTag implicit', '80021234', 'intoContextTag',
    { type: 'context', kind: 'implicit', value: 0, contains: new Uint8Array([0x12, 0x34]).buffer }],
  ['intoContextTag explicit', 'a003020105', 'intoContextTag', { type: 'context', kind: 'explicit', value: 0, contains: 5n }],
  ['intoContextTag of a SEQUENCE is implicit', '3003020105', 'intoContextTag',
    { type: 'context', kind: 'implicit', value: 16, contains: new Uint8Array([2, 1, 5]).buffer }],
  ['intoContextTag indefinite', 'a180020105 0000'.replace(' ', ''), 'intoContextTag',
    { type: 'context', kind: 'explicit', value: 1, contains: 5n }],
  ['intoContextTag whose inner value fails', 'a0030c01ff', 'intoContextTag', kMalformed],
  ['intoContextTag cut short', 'a00502', 'intoContextTag', kMalformed],
  ['intoArray', '3006020101020102', 'intoArray', [1n, 2n]],
  ['intoArray of an element that fails', '30030c01ff', 'intoArray', kMalformed],
  ['intoArray stops at the first failure', '3008' + '0c01ff' + '140141' + '0500', 'intoArray', kMalformed],
  ['intoArray of a conversion failure', '300e310c300a06035504031a03616263', 'intoArray', kUnknownString],
  ['intoArray cut short', '30030201', 'intoArray', []],
  ['intoArray of a non-SEQUENCE', '020105', 'intoArray', []],
  ['intoArray of an indefinite SEQUENCE', '30800201050000', 'intoArray', [5n]],
];

for (const [label, bytes, method, expected] of kExtraction)
  test(label, () => expectResult(() => new ASN1Decoder(hex(bytes))[method](), expected));

test('an empty instance reads as a NULL', () => {
  const empty = new ASN1Decoder([]);
  for (const method of ['intoBool', 'intoInteger', 'intoDate', 'intoContextTag'])
    expectResult(() => empty[method](), kMalformed);
  expectResult(() => empty.intoString(), kUnknownString);
  assert.deepStrictEqual(empty.intoArray(), []);
});

test('every call decodes afresh and gives the same result', () => {
  const decoder = new ASN1Decoder(hex('3006020101020102'));
  const first = decoder.intoArray();
  first.push(3n);
  assert.deepStrictEqual(decoder.intoArray(), [1n, 2n]);
  expectResult(() => decoder.intoBool(), kMalformed);
  const implicit = { type: 'context', kind: 'implicit', value: 16, contains: new Uint8Array(hex('020101020102')).buffer };
  assert.deepStrictEqual(decoder.intoContextTag(), implicit);
  assert.deepStrictEqual(decoder.intoArray(), ASN1toJS(hex('3006020101020102')));
});

test('the bytes are copied when the instance is made', () => {
  const bytes = hex('020105');
  const decoder = new ASN1Decoder(bytes);
  bytes[2] = 6;
  assert.strictEqual(decoder.intoInteger(), 5);
});

// A method copies its instance's bytes into memory it reuses from call to
// call, kept only up to 64 KiB: a shorter instance after a longer one, and
// sizes on either side of that bound, each read exactly their own bytes.
test('each instance reads its own bytes, whatever was read before it', () => {
  // The same SEQUENCE cut after three octets; what it leaves of the longer
  // one, past the terminator the host writes after a copy, would complete it.
  const whole = new ASN1Decoder(hex('3006050005000500'));
  const cut = new ASN1Decoder(hex('300605'));
  for (let i = 0; i < 3; i++) {
    assert.deepStrictEqual(whole.intoArray(), [null, null, null]);
    assert.deepStrictEqual(cut.intoArray(), []);
  }
  const octetString = (payload) => {
    const size = Buffer.alloc(4);
    size.writeUInt32BE(payload.length);
    return Buffer.concat([hex('0484'), size, payload]);
  };
  for (const length of [100000, 10, 70000, 0, 65535, 3000, 1 << 20]) {
    const payload = Buffer.alloc(length, length % 251);
    assert.deepStrictEqual(new ASN1Decoder(octetString(payload)).intoBuffer(), payload, `${length} octets`);
  }
});

test('a method refuses a receiver of another class or none', () => {
  const unwrap = (cls) => failure(`Failed to unwrap exclusive reference of \`${cls}\` type from napi value`, 'InvalidArg');
  for (const receiver of [{}, undefined, Object.create(ASN1Decoder.prototype)])
    expectResult(() => ASN1Decoder.prototype.intoBool.call(receiver), unwrap('ASN1Decoder'));
  expectResult(() => Asn1Iterator.prototype.len.call(new ASN1Decoder([5, 0])), unwrap('ASN1Iterator'));
});

// Large results live in memory the collector frees: a synchronous loop holds
// none of them after use (Node-API frees an external buffer only once the
// event loop turns, which made each of these hold about 300 MiB). The
// sanitizer keeps freed memory in quarantine, so RSS says nothing there.
const kUnderSanitizer = /asan/.test(process.env.LD_PRELOAD || '') && 'not under the sanitizer preload';
test('large results made in a synchronous loop are not held until the loop turns', { skip: kUnderSanitizer }, () => {
  const payload = Buffer.alloc(1 << 20, 7);
  const octetString = Buffer.concat([hex('0483100000'), payload]);
  const integers = Buffer.alloc(3 * 200000);
  for (let i = 0; i < 200000; i++) integers.set([2, 1, i & 0x7f], i * 3);
  const sequence = Buffer.concat([hex('30830927c0'), integers]);
  const decoder = new ASN1Decoder(octetString);
  for (const [name, run] of [
    ['intoBuffer of 1 MiB', () => decoder.intoBuffer()],
    ['ASN1toJS of a program of 1.8 MB', () => ASN1toJS(sequence)],
    ['JStoASN1 of 1 MiB, toBER', () => JStoASN1([payload]).toBER()],
  ]) {
    const before = process.memoryUsage().rss;
    for (let i = 0; i < 300; i++) run();
    const grown = (process.memoryUsage().rss - before) / 2 ** 20;
    assert.ok(grown < 150, `${name}: RSS grew by ${grown.toFixed(0)} MiB`);
  }
});
