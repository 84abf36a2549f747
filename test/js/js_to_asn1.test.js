'use strict';
// JStoASN1 conversion of plain values and descriptive objects: value in, DER
// hex out, or the thrown code and message.
const test = require('node:test');
const assert = require('node:assert');
const vm = require('node:vm');
const { JStoASN1 } = require('../../lib');

const der = (value) => Buffer.from(JStoASN1(value).toBER()).toString('hex');
const ascii = (text) => Buffer.from(text, 'latin1').toString('hex');
const tlv = (tag, text) => tag + (text.length).toString(16).padStart(2, '0') + ascii(text);

const generic = (message) => ({ code: 'GenericFailure', message });
const kEncodingFailure = generic('Could not encode provided data into ASN.1 format');
const mismatch = (name, expected, actual) =>
  generic(`InvalidArg, Object property '${name}' type mismatch. Expect value to be ${expected}, but received ${actual}`);

function check(rows) {
  for (const [name, value, expected] of rows) {
    if (typeof expected === 'string') {
      assert.strictEqual(der(value), expected, name);
    } else if (expected === kEncodingFailure) {
      // Converts, then fails when written.
      const encoder = JStoASN1(value);
      assert.throws(() => encoder.toBER(), expected, name);
    } else {
      assert.throws(() => JStoASN1(value), expected, name);
    }
  }
}

const at = (iso) => new Date(iso);
const oid = (text) => ({ type: 'oid', oid: text });
const string = (kind, value) => ({ type: 'string', kind, value });
const date = (kind, value) => ({ type: 'date', kind, date: value });
const bits = (value, unusedBits) => ({ type: 'bitstring', value, unusedBits });
const struct = (contains, fieldNames) => (fieldNames ? { type: 'struct', contains, fieldNames } : { type: 'struct', contains });
const context = (kind, value, contains) => ({ type: 'context', kind, value, contains });
const set = (name, value) => ({ type: 'set', name: { oid: name }, value });

test('booleans, numbers and BigInts', () => {
  check([
    ['true', true, '0101ff'],
    ['false', false, '010100'],
    ['0', 0, '020100'],
    ['127', 127, '02017f'],
    ['128', 128, '02020080'],
    ['256', 256, '02020100'],
    ['-1', -1, '0201ff'],
    ['-128', -128, '020180'],
    ['-129', -129, '0202ff7f'],
    ['fraction toward zero', 3.9, '020103'],
    ['negative fraction toward zero', -3.9, '0201fd'],
    ['NaN', NaN, '020100'],
    ['Infinity', Infinity, '020100'],
    ['most negative 64-bit', -(2 ** 63), '02088000000000000000'],
    ['2^64 as BigInt', 2n ** 64n, '0209010000000000000000'],
    ['10^30 as BigInt', 10n ** 30n, '020d0c9f2c9cd04674edea40000000'],
    ['-2^64 as BigInt', -(2n ** 64n), '0209ff0000000000000000'],
    ['0n', 0n, '020100'],
    ['-1n', -1n, '0201ff'],
    ['128n', 128n, '02020080'],
    ['-129n', -129n, '0202ff7f'],
    ['2^63-1 as BigInt', 2n ** 63n - 1n, '02087fffffffffffffff'],
    ['2^63 as BigInt', 2n ** 63n, '0209008000000000000000'],
    ['-2^63 as BigInt', -(2n ** 63n), '02088000000000000000'],
    ['-2^63-1 as BigInt', -(2n ** 63n) - 1n, '0209ff7fffffffffffffff'],
  ]);
});

test('strings take the type of their characters', () => {
  check([
    ['letters, digits, space', 'ab 1', tlv('13', 'ab 1')],
    ['empty', '', '1300'],
    ['the PrintableString punctuation', "'()+,-./:=?", tlv('13', "'()+,-./:=?")],
    ['asterisk', 'a*', tlv('16', 'a*')],
    ['tab inside', 'a\tb', tlv('16', 'a\tb')],
    // Every character must be in the PrintableString set, the first included.
    ['leading tab', '\tab', tlv('16', '\tab')],
    ['leading space', ' ab', tlv('13', ' ab')],
    ['e-acute alone', 'é', '0c02c3a9'],
    ['letters then e-acute', 'abé', '0c046162c3a9'],
    ['astral character', '😀', '0c04f09f9880'],
    ['lone surrogate becomes U+FFFD', '\ud800', '0c03efbfbd'],
  ]);
});

test('Buffers, null, undefined and arrays', () => {
  check([
    ['Buffer', Buffer.from([1, 2]), '04020102'],
    ['empty Buffer', Buffer.alloc(0), '0400'],
    ['128-byte Buffer', Buffer.alloc(128, 7), '048180' + '07'.repeat(128)],
    ['256-byte Buffer', Buffer.alloc(256, 7), '04820100' + '07'.repeat(256)],
    ['null', null, '0500'],
    ['array of number, letter, null', [1, 'a', null], '3008020101130161' + '0500'],
    ['empty array', [], '3000'],
    ['array of undefined', [undefined], '3000'],
    // eslint-disable-next-line no-sparse-arrays
    ['hole first', [, 1], '3003020101'],
    ['nested arrays', [[1], [[]]], '3009300302010130023000'],
    ['ArrayBuffer is not a descriptive object', new ArrayBuffer(2), generic('Unable to handle this object')],
    ['symbol', Symbol('s'), generic('InvalidArg')],
    ['function', () => 1, generic('InvalidArg')],
    ['symbol inside an array', [1, Symbol('s')], generic('InvalidArg')],
  ]);
});

test('plain Dates: UTCTime only for the UTC years 1950 to 2049', () => {
  check([
    ['2049-12-31T23:59:59Z', at('2049-12-31T23:59:59Z'), tlv('17', '491231235959Z')],
    ['2050-01-01T00:00:00Z', at('2050-01-01T00:00:00Z'), tlv('18', '20500101000000Z')],
    ['1950-01-01T00:00:00Z', at('1950-01-01T00:00:00Z'), tlv('17', '500101000000Z')],
    ['1949-12-31T23:59:59Z', at('1949-12-31T23:59:59Z'), tlv('18', '19491231235959Z')],
    ['UTCTime drops the fraction', at('2024-01-02T03:04:05.678Z'), tlv('17', '240102030405Z')],
    ['500 ms before the epoch', new Date(-500), tlv('17', '691231235959Z')],
    ['GeneralizedTime keeps milliseconds', at('2060-01-02T03:04:05.120Z'), tlv('18', '20600102030405.120Z')],
    ['year 0', at('0000-06-01T00:00:00Z'), tlv('18', '00000601000000Z')],
    ['year 9999', at('9999-12-31T23:59:59Z'), tlv('18', '99991231235959Z')],
    ['year 10000 has no four-digit text', at('+010000-01-01T00:00:00Z'), kEncodingFailure],
    ['year -1 has no four-digit text', at('-000001-01-01T00:00:00Z'), kEncodingFailure],
    ['invalid Date', new Date(NaN), generic('The provided ASN1 data is malformed and cannot be decoded')],
    ['beyond the date-time years', new Date(8.64e15), generic('The provided ASN1 data is malformed and cannot be decoded')],
  ]);
});

test('"oid" objects', () => {
  check([
    ['dotted', oid('1.2.840.10045.2.1'), '06072a8648ce3d0201'],
    ['2.5.4.3', oid('2.5.4.3'), '0603550403'],
    ['registered name', oid('commonName'), '0603550403'],
    ['plus signs are kept and read', oid('+2.+5.4.3'), '0603550403'],
    ['2.999', oid('2.999'), '06028837'],
    ['first subidentifier past 32 bits', oid('2.4294967295'), '0605908080804f'],
    ['1.39', oid('1.39'), '06014f'],
    ['2.40', oid('2.40'), '060178'],
    ['first arc 3', oid('3.1'), generic('Unable to handle this OID')],
    ['no dot, not a name', oid('1'), generic('Unable to handle this OID')],
    ['upper-case name', oid('COMMONNAME'), generic('Unable to handle this OID')],
    ['letter in an arc', oid('1.2.x'), generic('invalid digit found in string')],
    ['empty arc', oid('1..2'), generic('cannot parse integer from empty string')],
    ['arc past 32 bits', oid('1.4294967296'), generic('number too large to fit in target type')],
    ['missing oid', { type: 'oid' }, mismatch('oid', 'String', 'Undefined')],
    ['lone surrogate', oid('\ud800'), generic('InvalidArg, invalid utf-16: lone surrogate found')],
    // Converts, but under first arc 0 or 1 a second arc of 40 reads back as another identifier.
    ['0.40', oid('0.40'), kEncodingFailure],
    ['1.40', oid('1.40'), kEncodingFailure],
  ]);
});

test('"string" objects', () => {
  const invalid = generic('Invalid string for ASN.1 encoding');
  const unknown = generic('The provided string is of an unknown format');
  check([
    ['printable', string('printable', 'abc'), '1303616263'],
    ['printable empty', string('printable', ''), '1300'],
    ['printable with asterisk', string('printable', 'a*'), invalid],
    ['printable e-acute', string('printable', 'é'), invalid],
    ['printable leading tab', string('printable', '\tab'), invalid],
    ['ia5', string('ia5', 'a*'), '1602612a'],
    ['ia5 e-acute', string('ia5', 'é'), invalid],
    ['utf8', string('utf8', 'é'), '0c02c3a9'],
    ['utf8 unchecked', string('utf8', 'a*'), '0c02612a'],
    ['unknown kind converts, fails when written', string('PRINTABLE', 'abc'), kEncodingFailure],
    ['no kind', { type: 'string', value: 'abc' }, unknown],
    ['value not a string', string('utf8', 5), unknown],
  ]);
});

test('"set" objects', () => {
  check([
    ['commonName Alice', set('commonName', 'Alice'), '310e300c06035504031305416c696365'],
    ['ia5 value object', set('2.5.4.3', { kind: 'ia5', value: 'ab' }), '310b3009060355040316026162'],
    ['utf8 value object', set('2.5.4.3', { kind: 'utf8', value: 'ab' }), '310b300906035504030c026162'],
    ['inferred ia5', set('2.5.4.3', 'a*'), '310b300906035504031602612a'],
    ['inferred utf8', set('2.5.4.3', 'é'), '310b300906035504030c02c3a9'],
    ['leading tab is not printable', set('2.5.4.3', '\tab'), '310c30' + '0a0603550403160309' + '6162'],
    ['value object of printable kind checked', set('2.5.4.3', { kind: 'printable', value: 'é' }),
      generic('Invalid string for ASN.1 encoding')],
    ['number value has no kind', set('2.5.4.3', 5), generic('The provided string is of an unknown format')],
    ['unknown name', set('bogus', 'x'), generic('Unable to handle this OID')],
    ['missing name', { type: 'set', value: 'x' }, mismatch('name', 'Object', 'Undefined')],
    ['null name', { type: 'set', name: null, value: 'x' }, mismatch('name', 'Object', 'Null')],
    ['text name', { type: 'set', name: '2.5.4.3', value: 'x' }, mismatch('name', 'Object', 'String')],
    ['name without oid', { type: 'set', name: {}, value: 'x' }, mismatch('oid', 'String', 'Undefined')],
  ]);
  // undefined cannot be coerced to an object: the host's own TypeError.
  assert.throws(() => JStoASN1(set('2.5.4.3', undefined)), TypeError);
});

test('"date" objects', () => {
  const invalid = generic('DateExpected, Found invalid date');
  const utcFailure = generic('Invalid UTC time');
  // Mid-year instants: the local year is the UTC year in every time zone.
  check([
    ['general 1999', date('general', at('1999-06-01T00:00:00Z')), tlv('18', '19990601000000Z')],
    ['general keeps milliseconds', date('general', at('2024-01-02T03:04:05.120Z')), tlv('18', '20240102030405.120Z')],
    ['utc 2024', date('utc', at('2024-06-01T00:00:00Z')), tlv('17', '240601000000Z')],
    ['utc 2051', date('utc', at('2051-06-01T00:00:00Z')), utcFailure],
    ['utc 1949', date('utc', at('1949-06-01T00:00:00Z')), utcFailure],
    ['default 2049', date('default', at('2049-06-01T00:00:00Z')), tlv('17', '490601000000Z')],
    ['default 2051', date('default', at('2051-06-01T00:00:00Z')), tlv('18', '20510601000000Z')],
    ['default 1949', date('default', at('1949-06-01T00:00:00Z')), tlv('18', '19490601000000Z')],
    ['no kind is default', { type: 'date', date: at('2049-06-01T00:00:00Z') }, tlv('17', '490601000000Z')],
    ['number kind is default', date(5, at('2051-06-01T00:00:00Z')), tlv('18', '20510601000000Z')],
    ['any other word is default', date('local', at('2024-06-01T00:00:00Z')), tlv('17', '240601000000Z')],
    ['general year 10000', date('general', at('+010000-06-01T00:00:00Z')), kEncodingFailure],
    ['date is a string', date('utc', '2024-01-01'), generic('The provided date is of an unknown format')],
    ['no date', { type: 'date', kind: 'utc' }, generic('The provided date is of an unknown format')],
    ['invalid Date', date('general', new Date(NaN)), invalid],
    ['beyond the date-time years', date('general', new Date(-8.64e15)), invalid],
  ]);
});

test('"bitstring" objects', () => {
  const f0 = Buffer.from([0xf0]);
  check([
    ['no count', bits(f0), '030200f0'],
    ['count 4', bits(f0, 4), '030204f0'],
    ['null count', bits(f0, null), '030200f0'],
    ['count 9 unchecked', bits(f0, 9), '030209f0'],
    ['count 256 keeps the low byte', bits(f0, 256), '030200f0'],
    ['count -1', bits(f0, -1), '0302fff0'],
    ['empty', bits(Buffer.alloc(0)), '030100'],
    ['string count', bits(f0, '4'), generic("InvalidArg, Object property 'unusedBits' type mismatch. " +
      'Expect value to be Number, undefined or null, but received String')],
    ['array of numbers', bits([0xf0], 0), generic('Cannot decode bit string')],
    ['no value', { type: 'bitstring' }, generic('Cannot decode bit string')],
  ]);
});

test('"struct" objects: fieldNames first, then the other keys', () => {
  const inherited = Object.create({ p: 1 });
  inherited.q = 2;
  check([
    ['keys in insertion order', struct({ b: 2, a: 1 }), '3006020102020101'],
    ['fieldNames first', struct({ b: 2, a: 1 }, ['a']), '3006020101020102'],
    ['repeats kept, absent names skipped', struct({ b: 2, a: 1 }, ['a', 'a', 'zz']), '3009020101020101020102'],
    ['undefined member left out', struct({ a: undefined, b: 1 }), '3003020101'],
    ['null member', struct({ a: null }), '30020500'],
    ['integer keys first', struct({ b: 1, 2: 2, 1: 3 }), '3009020103020102020101'],
    ['own keys, then inherited', struct(inherited), '3006020102020101'],
    ['same bytes as an array', struct({ x: 1, y: 'a', z: null }), der([1, 'a', null])],
    ['empty', struct({}), '3000'],
    ['nested', struct({ inner: struct({ a: true }) }), '30053003' + '0101ff'],
    ['no contains', { type: 'struct', fieldNames: [] }, generic('Unable to handle this object')],
    ['the decoded shape', { type: 'struct', fieldNames: ['field_0'], value: { field_0: 1 } },
      generic('Unable to handle this object')],
    ['contains a number', struct(5), mismatch('contains', 'Object', 'Number')],
    ['fieldNames a string', struct({}, 'a'), mismatch('fieldNames', 'Object', 'String')],
    ['fieldNames not an array', struct({}, {}), generic('ArrayExpected, Object is not array')],
    ['fieldNames holding a number', struct({ a: 1 }, [1]), generic('InvalidArg, expect String, got: Number')],
  ]);
});

test('"context" objects', () => {
  check([
    ['explicit [0] 5', context('explicit', 0, 5), 'a003020105'],
    ['explicit [1] null', context('explicit', 1, null), 'a1020500'],
    ['explicit without contains', { type: 'context', kind: 'explicit', value: 0 }, 'a000'],
    ['explicit [31]', context('explicit', 31, null), 'bf1f020500'],
    ['explicit [200]', context('explicit', 200, null), 'bf8148020500'],
    ['implicit Buffer', context('implicit', 1, Buffer.from([1, 2])), '81020102'],
    ['implicit ArrayBuffer', context('implicit', 1, new Uint8Array([1, 2]).buffer), '81020102'],
    ['implicit ArrayBuffer of a subclass', context('implicit', 1, new (class extends ArrayBuffer {})(2)), '81020000'],
    ['implicit ArrayBuffer of another realm',
      context('implicit', 1, vm.runInNewContext('new Uint8Array([1, 2]).buffer')), '81020102'],
    ['implicit SharedArrayBuffer', context('implicit', 1, new SharedArrayBuffer(2)), generic('Unable to handle this object')],
    ['implicit Proxy of an ArrayBuffer', context('implicit', 1, new Proxy(new ArrayBuffer(2), {})),
      generic('Unable to handle this object')],
    ['implicit SEQUENCE stays primitive', context('implicit', 2, [null]), '82020500'],
    ['implicit around a struct', context('implicit', 0, struct({ a: 1, b: 2 })), '8006020101020102'],
    ['implicit around undefined', context('implicit', 0, undefined), kEncodingFailure],
    ['other kind', context('other', 0, 5), generic('Context data must be a sequence')],
    ['other kind without value', { type: 'context', kind: 'other' }, mismatch('value', 'Number', 'Undefined')],
    ['no kind', { type: 'context', value: 0 }, mismatch('kind', 'String', 'Undefined')],
  ]);
});

test('objects without a known type', () => {
  check([
    ['empty object', {}, generic('Unable to handle this object')],
    ['numeric type', { type: 5 }, generic('Unable to handle this object')],
    ['upper-case type', { type: 'OID', oid: '2.5.4.3' }, generic('Unable to handle this objects type field')],
    ['inside an array', [1, { type: 'nope' }], generic('Unable to handle this objects type field')],
  ]);
});

test('getters run in the order the properties are read', () => {
  const log = [];
  const spy = (label, target) => new Proxy(target, {
    get(t, key, receiver) {
      if (typeof key === 'string') log.push(`${label}.${key}`);
      return Reflect.get(t, key, receiver);
    },
    has(t, key) {
      log.push(`${label} has ${String(key)}`);
      return Reflect.has(t, key);
    },
  });
  const rows = [
    [spy('o', oid('2.5.4.3')), ['o.type', 'o.oid']],
    [spy('s', { type: 'set', name: spy('n', { oid: '2.5.4.3' }), value: spy('v', { kind: 'utf8', value: 'x' }) }),
      ['s.type', 's.name', 'n.oid', 's.value', 'v.kind', 'v.value']],
    [spy('s', string('utf8', 'x')), ['s.type', 's.kind', 's.value']],
    [spy('d', date('utc', at('2024-06-01T00:00:00Z'))), ['d.type', 'd.kind', 'd.date']],
    [spy('b', bits(Buffer.from([1]), 0)), ['b.type', 'b.value', 'b.unusedBits']],
    [spy('t', struct(spy('c', { b: 2, a: 1 }), ['a'])),
      ['t.type', 't has contains', 't.contains', 't has fieldNames', 't.fieldNames',
        'c has a', 'c.a', 'c has b', 'c.b']],
    [spy('x', context('explicit', 0, 5)), ['x.type', 'x.kind', 'x.value', 'x.contains']],
    [spy('x', context('other', 0, 5)), ['x.type', 'x.kind', 'x.value']],
  ];
  for (const [value, expected] of rows) {
    log.length = 0;
    try {
      JStoASN1(value);
    } catch {
      // the "other" context fails after its reads
    }
    assert.deepStrictEqual(log, expected);
  }
});

test('a throwing getter reaches the caller unchanged', () => {
  const boom = new RangeError('boom');
  const thrower = { type: 'oid', get oid() { throw boom; } };
  assert.throws(() => JStoASN1(thrower), (error) => error === boom);
  assert.throws(() => JStoASN1([1, struct({ get a() { throw boom; } })]), (error) => error === boom);
});
