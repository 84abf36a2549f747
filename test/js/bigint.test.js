'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { ASN1IntegerToBigInt, StringToBigInt, BufferToBigInt, ASN1BigIntToBuffer } = require('../../lib');

test('ASN1IntegerToBigInt', () => {
  assert.strictEqual(ASN1IntegerToBigInt(0), 0n);
  assert.strictEqual(ASN1IntegerToBigInt(-5), -5n);
  assert.strictEqual(ASN1IntegerToBigInt(3.9), 3n);
  assert.strictEqual(ASN1IntegerToBigInt(-(2 ** 63)), -9223372036854775808n);
  assert.throws(() => ASN1IntegerToBigInt('1'),
    { code: 'InvalidArg', message: 'Expect value to be Number, but received String' });
});

test('StringToBigInt parses decimal text by its sign and underscore rules', () => {
  const good = { '123': 123n, '-123': -123n, '+123': 123n, '1_000': 1000n, '007': 7n, '-0': 0n,
    '340282366920938463463374607431768211457': 340282366920938463463374607431768211457n };
  for (const [text, value] of Object.entries(good)) assert.strictEqual(StringToBigInt(text), value, text);
  for (const text of ['_1', '1_a', ' 1', '1 ', '0x10', '--1', '-+1', '+-1', '++1']) {
    assert.throws(() => StringToBigInt(text), { code: 'GenericFailure', message: 'invalid digit found in string' },
      text);
  }
  for (const text of ['', '+', '-']) {
    assert.throws(() => StringToBigInt(text),
      { code: 'GenericFailure', message: 'cannot parse integer from empty string' });
  }
  assert.throws(() => StringToBigInt(5),
    { code: 'InvalidArg', message: 'Expect value to be String, but received Number' });
  assert.throws(() => StringToBigInt(),
    { code: 'InvalidArg', message: 'Expect value to be String, but received Undefined' });
});

test('BufferToBigInt reads two\'s complement', () => {
  const rows = [['', 0n], ['00ff', 255n], ['ff', -1n], ['80', -128n], ['ff7f', -129n], ['000001', 1n]];
  for (const [hex, value] of rows) assert.strictEqual(BufferToBigInt(Buffer.from(hex, 'hex')), value, hex);
  assert.throws(() => BufferToBigInt('x'), { code: 'InvalidArg', message: 'Expected a Buffer value' });
  assert.throws(() => BufferToBigInt(new ArrayBuffer(2)), { code: 'InvalidArg', message: 'Expected a Buffer value' });
});

test('ASN1BigIntToBuffer writes the minimal two\'s complement', () => {
  const rows = [[0n, '00'], [127n, '7f'], [128n, '0080'], [255n, '00ff'], [-1n, 'ff'], [-128n, '80'],
    [-129n, 'ff7f'], [-32768n, '8000'], [2n ** 64n, '010000000000000000']];
  for (const [value, hex] of rows) {
    const out = ASN1BigIntToBuffer(value);
    assert.ok(Buffer.isBuffer(out));
    assert.strictEqual(out.toString('hex'), hex, String(value));
  }
  assert.throws(() => ASN1BigIntToBuffer(1),
    { code: 'InvalidArg', message: 'Expect value to be BigInt, but received Number' });
});

test('bytes round-trip every BigInt, boundaries and thousands of bits included', () => {
  const values = [];
  for (let k = 1; k <= 80; k++) {
    const edge = 2n ** BigInt(8 * k - 1);
    values.push(edge, -edge, edge - 1n, -edge - 1n, edge + 1n);
  }
  for (let i = 0; i < 500; i++) {
    const bytes = crypto.randomBytes(1 + (i % 600));
    const magnitude = BigInt('0x' + bytes.toString('hex'));
    values.push(i % 2 ? -magnitude : magnitude);
  }
  for (const value of values) {
    const bytes = ASN1BigIntToBuffer(value);
    assert.strictEqual(BufferToBigInt(bytes), value);
    assert.strictEqual(StringToBigInt(value.toString()), value);
    // Minimal: dropping the first octet must change the value.
    if (bytes.length > 1) assert.notStrictEqual(BufferToBigInt(bytes.subarray(1)), value);
  }
});
