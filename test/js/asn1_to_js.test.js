'use strict';
// ASN1toJS: argument forms, every result shape with its property order, and
// the rejected inputs with their exact codes and messages.
const test = require('node:test');
const assert = require('node:assert');
const { ASN1toJS } = require('../../lib');

const hex = (text) => Buffer.from(text, 'hex');
const ascii = (text) => Buffer.from(text, 'latin1').toString('hex');
const failure = (message, code = 'GenericFailure') => ({ failure: { code, message } });
const kMalformed = failure('The provided ASN1 data is malformed and cannot be decoded');
const kUnknownString = failure('The provided string is of an unknown format');
const str = (kind, value) => ({ type: 'string', kind, value });
const date = (iso) => new Date(iso);
const arrayBuffer = (text) => new Uint8Array(hex(text)).buffer;
const oid = (text) => ({ type: 'oid', oid: text });

function check([label, input, expected]) {
  test(label, () => {
    if (expected && expected.failure) {
      assert.throws(() => ASN1toJS(input), (error) => {
        assert.deepStrictEqual({ code: error.code, message: error.message }, expected.failure);
        return true;
      });
      return;
    }
    const actual = ASN1toJS(input);
    assert.deepStrictEqual(actual, expected);
    // Plain objects enumerate their properties in the order of the shape.
    if (expected && typeof expected === 'object' && expected.constructor === Object)
      assert.deepStrictEqual(Object.keys(actual), Object.keys(expected));
  });
}

const kArguments = [
  ['null reads as 05 00', null, null],
  ['05 00 as a Buffer', hex('0500'), null],
  ['05 00 as Base64', 'BQA=', null],
  ['05 00 as unpadded Base64', 'BQA', null],
  ['the empty string is an empty input, a NULL', '', null],
  ['an empty Buffer', Buffer.alloc(0), null],
  ['an empty ArrayBuffer', new ArrayBuffer(0), null],
  ['an array of byte numbers', [2, 1, 5], 5n],
  ['an ArrayBuffer', new Uint8Array([2, 1, 5]).buffer, 5n],
  // Base64 first: 0201 is Base64 for D3 6D 35, a private-class octet read as a PrintableString.
  ['text valid as Base64 and hex reads as Base64', '0201', kMalformed],
  ['hex when Base64 refuses (non-zero leftover bits)', '020105', 5n],
  ['hex in upper case', '0C03616263', str('utf8', 'abc')],
  ['odd-length text that is not Base64', '02010', kUnknownString],
  ['Base64 with white space', 'BQ A=', kUnknownString],
  ['Base64 with symbols after the padding', 'BQ=AAAAA', kUnknownString],
  ['a number is no byte source', 5, failure('InvalidArg')],
  ['a plain object is no byte source', {}, failure('InvalidArg')],
  ['an array element above 255', [256], failure('GenericFailure, The 32-bit value 256 does not fit in a byte')],
  ['an array element that is a string', ['a'],
    failure('NumberExpected, Failed to convert a value of type String into a byte')],
];

const kScalars = [
  ['BOOLEAN true', hex('010105'), true],
  ['BOOLEAN false', hex('010100'), false],
  ['BOOLEAN of two octets', hex('01020000'), kMalformed],
  ['INTEGER with empty contents', hex('0200'), 0n],
  ['INTEGER 5 is a BigInt', hex('020105'), 5n],
  ['INTEGER -1', hex('0201ff'), -1n],
  ['INTEGER -2^63', hex('02088000000000000000'), -(2n ** 63n)],
  ['INTEGER 2^64', hex('0209010000000000000000'), 2n ** 64n],
  ['INTEGER 2^53 + 1, past what a double holds', hex('020720000000000001'), 2n ** 53n + 1n],
  ['INTEGER -(2^64 - 1), a whole word of magnitude', hex('0209ff0000000000000001'), -(2n ** 64n - 1n)],
  ['NULL contents are not looked at', hex('050100'), null],
  ['OCTET STRING', hex('04020102'), Buffer.from([1, 2])],
  ['empty OCTET STRING', hex('0400'), Buffer.alloc(0)],
  ['segmented OCTET STRING 24 80 is kept whole', hex('24800401410000'), arrayBuffer('24800401410000')],
  ['tag 0 is kept whole', hex('00021234'), arrayBuffer('00021234')],
  ['BIT STRING', hex('030204f0'), { type: 'bitstring', value: Buffer.from([0xf0]), unusedBits: 4 }],
  ['empty BIT STRING has no unusedBits', hex('0300'), { type: 'bitstring', value: Buffer.alloc(0) }],
  ['registered OID', hex('0603550403'), oid('commonName')],
  ['unregistered OID', hex('06022a03'), oid('1.2.3')],
  ['OID without arcs', hex('0600'), kMalformed],
];

const kStrings = [
  ['PrintableString', hex('1303616263'), 'abc'],
  ['IA5String passing the printable test', hex('1603616263'), str('ia5', 'abc')],
  ['IA5String with @', hex('1603614062'), 'a@b'],
  ['IA5String of a control character only', hex('160101'), str('ia5', '\u0001')],
  ['UTF8String abc', hex('0c03616263'), str('utf8', 'abc')],
  ['UTF8String a, U+00E9', hex('0c0361c3a9'), 'a\u00e9'],
  ['UTF8String U+00E9 alone', hex('0c02c3a9'), str('utf8', '\u00e9')],
  ['UTF8String U+00E9, a', hex('0c03c3a961'), str('utf8', '\u00e9a')],
  ['UTF8String ASCII outside the printable set', hex('0c03404142'), str('utf8', '@AB')],
  ['UTF8String that is not UTF-8', hex('0c01ff'), kMalformed],
  ['VisibleString', hex('1a03616263'), 'abc'],
  ['NumericString', hex('1203313233'), '123'],
  ['TeletexString', hex('140141'), kUnknownString],
  ['BMPString as UTF-16', hex('1e020041'), 'A'],
  ['BMPString with a surrogate pair', hex('1e04d83dde00'), '\u{1f600}'],
  ['BMPString of odd length', hex('1e0100'), kMalformed],
  ['BMPString with a lone surrogate', hex('1e02d800'), kMalformed],
  ['UniversalString as UCS-4', hex('1c0400000041'), 'A'],
  ['UniversalString above U+10FFFF', hex('1c0400110000'), kMalformed],
];

const kTimes = [
  ['UTCTime 99 is 1999', hex('170d' + ascii('991231235959Z')), date('1999-12-31T23:59:59Z')],
  ['UTCTime 49 is 2049', hex('170d' + ascii('491231235959Z')), date('2049-12-31T23:59:59Z')],
  ['UTCTime 50 is 1950', hex('170d' + ascii('500101000000Z')), date('1950-01-01T00:00:00Z')],
  ['UTCTime 70 is 1970', hex('170d' + ascii('700101000000Z')), new Date(0)],
  ['UTCTime without seconds', hex('170b' + ascii('9912312359Z')), failure('input contains invalid characters')],
  ['UTCTime month 13', hex('170d' + ascii('991331235959Z')), failure('input is out of range')],
  ['UTCTime with trailing text', hex('170f' + ascii('991231235959Z00')), failure('trailing input')],
  ['GeneralizedTime 2024', hex('180f' + ascii('20240229120000Z')),
    { type: 'date', kind: 'general', date: date('2024-02-29T12:00:00Z') }],
  ['GeneralizedTime 2049 is an object', hex('180f' + ascii('20491231235959Z')),
    { type: 'date', kind: 'general', date: date('2049-12-31T23:59:59Z') }],
  ['GeneralizedTime 2050 is a plain Date', hex('180f' + ascii('20500101000000Z')), date('2050-01-01T00:00:00Z')],
  ['GeneralizedTime keeps milliseconds', hex('1813' + ascii('20240229120000.123Z')),
    { type: 'date', kind: 'general', date: date('2024-02-29T12:00:00.123Z') }],
  ['GeneralizedTime drops sub-milliseconds', hex('1819' + ascii('20240229120000.123999999Z')),
    { type: 'date', kind: 'general', date: date('2024-02-29T12:00:00.123Z') }],
];

const kConstructed = [
  ['SEQUENCE of two INTEGERs', hex('3006020101020102'), [1n, 2n]],
  ['empty SEQUENCE', hex('3000'), []],
  ['indefinite SEQUENCE', hex('30800201050000'), [5n]],
  ['SEQUENCE cut short is empty', hex('30030201'), []],
  ['SEQUENCE with a leftover octet is empty', hex('3004020105ff'), []],
  ['SEQUENCE whose element fails', hex('30030c01ff'), kMalformed],
  ['SEQUENCE whose first element fails to convert, second would convert',
    hex('3011' + '310c300a06035504031a03616263' + '020105'), kUnknownString],
  ['nested SEQUENCE', hex('30053003010100'), [[false]]],
  ['SEQUENCE of a registered OID and NULL', hex('300706035504030500'), [oid('commonName'), null]],
  ['SEQUENCE of an unregistered OID and NULL, nested', hex('3008300606022a030500'), [[oid('1.2.3'), null]]],
  ['SEQUENCE of NULL and an OID', hex('300705000603550403'), [null, oid('commonName')]],
  ['SEQUENCE of an OID, NULL and NULL', hex('3009060355040305000500'), [oid('commonName'), null, null]],
  ['SEQUENCE of an OID and an empty OCTET STRING', hex('300706035504030400'), [oid('commonName'), Buffer.alloc(0)]],
  ['SEQUENCE of an OID and FALSE', hex('30080603550403010100'), [oid('commonName'), false]],
  ['SEQUENCE of an OID, TRUE and an OCTET STRING', hex('300c06035504030101ff0402abcd'),
    [oid('commonName'), true, Buffer.from([0xab, 0xcd])]],
  ['SEQUENCE of an unregistered OID and an empty OCTET STRING, nested', hex('3008300606022a030400'),
    [[oid('1.2.3'), Buffer.alloc(0)]]],
  ['SEQUENCE of an OID, FALSE and an OCTET STRING', hex('300b0603550403010100040141'),
    [oid('commonName'), false, Buffer.from('A')]],
  ['SEQUENCE of an OID, TRUE, an OCTET STRING and NULL', hex('300d06035504030101ff0401410500'),
    [oid('commonName'), true, Buffer.from('A'), null]],
  ['SEQUENCE of TRUE, an OID and an OCTET STRING', hex('300b0101ff0603550403040141'),
    [true, oid('commonName'), Buffer.from('A')]],
  ['naming attribute, printable value as a plain string', hex('310c300a06035504031303616263'),
    { type: 'set', name: oid('commonName'), value: 'abc' }],
  ['naming attribute, UTF8String value as an object', hex('310c300a06035504030c03616263'),
    { type: 'set', name: oid('commonName'), value: str('utf8', 'abc') }],
  ['naming attribute, IA5String value as an object', hex('310c300a06035504031603616263'),
    { type: 'set', name: oid('commonName'), value: str('ia5', 'abc') }],
  ['naming attribute, UTF8String that is its natural type', hex('310c300a06035504030c0361c3a9'),
    { type: 'set', name: oid('commonName'), value: 'a\u00e9' }],
  ['naming attribute, UTF8String whose first character the printable test skips', hex('310d300b06035504030c04c3a96263'),
    { type: 'set', name: oid('commonName'), value: str('utf8', '\u00e9bc') }],
  ['naming attribute, IA5String that is its natural type', hex('310c300a06035504031603614062'),
    { type: 'set', name: oid('commonName'), value: 'a@b' }],
  ['naming attribute, IA5String value that is not ASCII', hex('310d300b060355040316046162c3a9'),
    { type: 'set', name: oid('commonName'), value: str('ia5', 'ab\u00e9') }],
  ['naming attribute, VisibleString value', hex('310c300a06035504031a03616263'), kUnknownString],
  ['SET of two INTEGERs', hex('3106020101020102'), kMalformed],
  ['rejected SET, then NULL: implicit context 5', hex('31000500'),
    { type: 'context', kind: 'implicit', value: 5, contains: new ArrayBuffer(0) }],
  ['explicit context', hex('a003020105'), { type: 'context', kind: 'explicit', value: 0, contains: 5n }],
  ['explicit context of indefinite length', hex('a18002010500 00'.replace(' ', '')),
    { type: 'context', kind: 'explicit', value: 1, contains: 5n }],
  ['explicit context with empty contents holds NULL', hex('a000'),
    { type: 'context', kind: 'explicit', value: 0, contains: null }],
  ['implicit context', hex('80021234'), { type: 'context', kind: 'implicit', value: 0, contains: arrayBuffer('1234') }],
  ['explicit context whose inner value fails', hex('a0030c01ff'), kMalformed],
  ['struct of [0] BOOLEAN and [1] INTEGER', hex('3100' + '3006' + '8001ff' + '810105'),
    { type: 'struct', fieldNames: ['field_0', 'field_1'], value: { field_0: true, field_1: 5n } }],
  ['struct element NULL is Unknown', hex('3100' + '30020500'),
    { type: 'struct', fieldNames: ['field_0'], value: { field_0: arrayBuffer('0500') } }],
];

for (const row of [...kArguments, ...kScalars, ...kStrings, ...kTimes, ...kConstructed]) check(row);

test('a struct value object has exactly its field properties, in order', () => {
  const struct = ASN1toJS(hex('3100' + '3006' + '8001ff' + '810105'));
  assert.deepStrictEqual(Object.keys(struct), ['type', 'fieldNames', 'value']);
  assert.deepStrictEqual(Object.keys(struct.value), ['field_0', 'field_1']);
});

test('result properties are plain writable, enumerable, configurable data', () => {
  const context = ASN1toJS(hex('a003020105'));
  for (const descriptor of Object.values(Object.getOwnPropertyDescriptors(context)))
    assert.deepStrictEqual({ ...descriptor, value: 0 },
      { value: 0, writable: true, enumerable: true, configurable: true });
  assert.strictEqual(Object.getPrototypeOf(context), Object.prototype);
});

test('byte results are copies: changing one does not change another', () => {
  const input = hex('04020102');
  const first = ASN1toJS(input);
  first[0] = 9;
  assert.deepStrictEqual(ASN1toJS(input), Buffer.from([1, 2]));
  assert.deepStrictEqual(input, hex('04020102'));
});

test('large byte results keep every octet', () => {
  const contents = Buffer.alloc(70000, 0xab);
  const der = Buffer.concat([hex('04830111 70'.replace(' ', '')), contents]);
  assert.deepStrictEqual(ASN1toJS(der), contents);
});

// Large byte values are made from the input directly, and programs past
// the scratch Buffer's size travel in memory of their own: neither may share
// octets with the input, with another value or with the next call's result.
test('large byte values of every kind are copies of their own', () => {
  const der = (tag, contents) => {
    const octets = [];
    for (let n = contents.length; n > 0; n = Math.floor(n / 256)) octets.unshift(n % 256);
    const length = contents.length < 128 ? [contents.length] : [0x80 | octets.length, ...octets];
    return Buffer.concat([Buffer.from([tag, ...length]), contents]);
  };
  const big = (fill) => Buffer.alloc(5000, fill);
  const input = der(0x30, Buffer.concat([
    der(0x04, big(1)), der(0x03, Buffer.concat([Buffer.from([0]), big(2)])), der(0x0a, big(3)), der(0x80, big(4)),
    // Enough small values that the program outgrows the scratch Buffer.
    der(0x30, Buffer.concat(Array.from({ length: 30000 }, (_, i) => der(0x02, Buffer.from([i & 0x7f]))))),
  ]));
  const pristine = Buffer.from(input);
  const first = ASN1toJS(input);
  const views = [first[0], first[1].value, new Uint8Array(first[2]), new Uint8Array(first[3].contains)];
  assert.deepStrictEqual(views.map((v) => v.byteLength), [5000, 5000, 5004, 5000]);
  for (const view of views) view.fill(0xee);
  input.fill(0xdd);
  const second = ASN1toJS(pristine);
  assert.deepStrictEqual(second[0], big(1));
  assert.deepStrictEqual(second[1], { type: 'bitstring', value: big(2), unusedBits: 0 });
  assert.deepStrictEqual(Buffer.from(second[2]), der(0x0a, big(3)));
  assert.deepStrictEqual(Buffer.from(second[3].contains), big(4));
  assert.deepStrictEqual(second[4].length, 30000);
  assert.deepStrictEqual(second[4].slice(-2), [46n, 47n]);
  assert.ok(views.every((v) => v.every((octet) => octet === 0xee)));
  assert.notStrictEqual(first[0].buffer, second[0].buffer);
});

// A program gets a few MiB of room at first, whatever the size of its
// input: a tree of megabytes of small values grows both its operations and
// its texts past that room, and every value still lands in its place.
test('a tree of megabytes of small values decodes whole', () => {
  const count = 150000;
  const members = [];
  const expected = [];
  for (let i = 0; i < count; i++) {
    const text = `value ${i}`;
    members.push(Buffer.from([0x02, 0x03, 0x01, i >> 8 & 0xff, i & 0xff]), Buffer.from([0x0c, text.length]),
      Buffer.from(text, 'latin1'), Buffer.from([0x06, 0x03, 0x2a, 0x03, i & 0x7f]));
    expected.push(0x10000n + BigInt(i & 0xffff), str('utf8', text), oid(`1.2.3.${i & 0x7f}`));
  }
  const contents = Buffer.concat(members);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(contents.length);
  const input = Buffer.concat([hex('3084'), length, contents]);
  assert.ok(input.length > 3 * 2 ** 20);
  assert.deepStrictEqual(ASN1toJS(input), expected);
});

test('texts of any script in one tree decode as each does alone', () => {
  const tlv = (tag, contents) => Buffer.concat([Buffer.from([tag, contents.length]), contents]);
  const elements = [
    tlv(0x0c, Buffer.from('héllo wörld')), tlv(0x0c, Buffer.from('a😀b')), tlv(0x06, hex('2a8648')),
    tlv(0x13, Buffer.from('Plain')), tlv(0x0c, Buffer.from('日本語テキスト')), tlv(0x1e, hex('d83dde000041')),
    tlv(0x16, Buffer.from('ia5 text')), tlv(0x0c, Buffer.alloc(0)),
  ];
  assert.deepStrictEqual(ASN1toJS(tlv(0x30, Buffer.concat(elements))), elements.map((e) => ASN1toJS(e)));
  assert.deepStrictEqual(ASN1toJS(tlv(0x30, elements[1]))[0], 'a😀b');
});

// The program names the labels of src/addon/flat_labels.hpp by index: each
// identifier among them comes out as its own text, alone and as a name.
test('identifiers the materialiser holds as constants decode to their own texts', () => {
  const header = require('node:fs').readFileSync(require.resolve('../../src/addon/flat_labels.hpp'), 'utf8');
  const dotted = header.match(/"\d+(\.\d+)+"/g).map((quoted) => quoted.slice(1, -1));
  assert.ok(dotted.length > 20);
  const base128 = (n) => {
    const octets = [n % 128];
    for (n = Math.floor(n / 128); n > 0; n = Math.floor(n / 128)) octets.unshift(0x80 | (n % 128));
    return octets;
  };
  const tlv = (tag, contents) => [tag, contents.length, ...contents];
  for (const text of dotted) {
    const arcs = text.split('.').map(Number);
    const contents = [arcs[0] * 40 + arcs[1], ...arcs.slice(2)].flatMap(base128);
    const name = tlv(0x06, contents);
    assert.deepStrictEqual(ASN1toJS(Buffer.from(name)), oid(text));
    const set = tlv(0x31, tlv(0x30, [...name, ...tlv(0x13, [0x41])]));
    assert.deepStrictEqual(ASN1toJS(Buffer.from(set)), { type: 'set', name: oid(text), value: 'A' });
  }
});
