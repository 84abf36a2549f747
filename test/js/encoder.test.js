'use strict';
// ASN1Encoder and JStoASN1: construction paths, toBER and toBase64, and what
// real peers (OpenSSL, Node's X509Certificate) make of the output.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { JStoASN1, ASN1Encoder, ASN1Decoder, ASN1toJS } = require('../../lib');

const hex = (arrayBuffer) => Buffer.from(arrayBuffer).toString('hex');

test('JStoASN1 reads allowUndefined first, then the value', () => {
  assert.throws(() => JStoASN1(undefined), { code: 'GenericFailure', message: 'Unable to handle this JS input type' });
  assert.throws(() => JStoASN1(undefined, false), { code: 'GenericFailure', message: 'Unable to handle this JS input type' });
  assert.strictEqual(JStoASN1(undefined, true), undefined);
  assert.throws(() => JStoASN1(5, 1),
    { code: 'InvalidArg', message: 'Expect value to be Boolean, undefined or null, but received Number' });
  // The flag is refused before the value's own failure shows.
  assert.throws(() => JStoASN1(Symbol('s'), 'yes'),
    { code: 'InvalidArg', message: 'Expect value to be Boolean, undefined or null, but received String' });
  assert.strictEqual(hex(JStoASN1(5, null).toBER()), '020105');
  assert.strictEqual(hex(JStoASN1(5, true).toBER()), '020105');
  const encoder = JStoASN1(null);
  assert.ok(encoder instanceof ASN1Encoder);
  assert.strictEqual(hex(encoder.toBER()), '0500');
  assert.strictEqual(encoder.toBase64(), 'BQA=');
});

test('each instance keeps its own bytes while later conversions reuse the writing storage', () => {
  // Past the storage kept between calls, then below it, then a refused value in between.
  const large = JStoASN1(Buffer.alloc(3 << 20, 0xab));
  const refused = JStoASN1({ type: 'string', kind: 'teletex', value: 'x' });
  const small = JStoASN1([1, { type: 'oid', oid: 'commonName' }]);
  const bytes = Buffer.from(large.toBER());
  assert.strictEqual(bytes.length, 5 + (3 << 20));
  assert.strictEqual(bytes.subarray(0, 5).toString('hex'), '0483300000');
  assert.ok(bytes.subarray(5).every((octet) => octet === 0xab));
  assert.throws(() => refused.toBER(), { code: 'GenericFailure', message: 'Could not encode provided data into ASN.1 format' });
  assert.strictEqual(hex(small.toBER()), '30080201010603550403');
  assert.strictEqual(small.toBase64(), Buffer.from('30080201010603550403', 'hex').toString('base64'));
});

test('short values keep every octet, zero and high ones at either end included', () => {
  // Lengths around the forms an instance keeps its octets in.
  for (let length = 0; length <= 9; length++) {
    for (const ends of [0x00, 0xff]) {
      const contents = Buffer.alloc(length, ends);
      for (let i = 1; i < length - 1; i++) contents[i] = (i * 0x47) & 0xff;
      const der = Buffer.concat([Buffer.from([0x04, length]), contents]);
      const label = `${length} octets ending in ${ends}`;
      for (const encoder of [JStoASN1(contents), new ASN1Encoder(contents)]) {
        assert.strictEqual(hex(encoder.toBER()), der.toString('hex'), label);
        assert.strictEqual(encoder.toBase64(), der.toString('base64'), label);
      }
      for (const decoder of [new ASN1Decoder(der), ASN1Decoder.fromHex(der.toString('hex'))])
        assert.deepStrictEqual(decoder.intoBuffer(), contents, label);
    }
    // A sequence of `length` NULLs, read in place by ASN1toJS.
    const sequence = Buffer.from([0x30, 2 * length, ...Array(length).fill([0x05, 0x00]).flat()]);
    assert.deepStrictEqual(new ASN1Decoder(sequence).intoArray(), ASN1toJS(sequence), `${length} NULLs`);
  }
});

test('a large value keeps the octets its byte strings had when read, however often it is handed out', () => {
  const source = Buffer.alloc(3 << 20, 0xab);
  const kept = JStoASN1([source, 7]);
  source.fill(0);
  const next = JStoASN1([Buffer.alloc(2 << 20, 0xcd)]);
  const first = Buffer.from(kept.toBER());
  assert.strictEqual(first.length, 13 + (3 << 20));
  assert.strictEqual(first.subarray(0, 10).toString('hex'), '30833000080483300000');
  assert.ok(first.subarray(10, 10 + (3 << 20)).every((octet) => octet === 0xab));
  assert.strictEqual(first.subarray(-3).toString('hex'), '020107');
  assert.ok(Buffer.from(kept.toBER()).equals(first));
  assert.strictEqual(kept.toBase64(), first.toString('base64'));
  const other = Buffer.from(next.toBER());
  assert.strictEqual(other.subarray(0, 10).toString('hex'), '30832000050483200000');
  assert.ok(other.subarray(10).every((octet) => octet === 0xcd));
});

test('a large value keeps its longest byte strings apart and hands out the DER around them whole', () => {
  const longest = Buffer.alloc(1 << 20, 0xab);
  const copied = Buffer.alloc(2000, 0xcd);
  // More than 1 MiB of DER between the longest two, in views short enough to go into the program.
  const many = Array.from({ length: 1100 }, (_, i) => Buffer.alloc(1000, i));
  const value = [copied, longest, many, copied, longest, 'end'];
  const kept = JStoASN1(value);
  longest.fill(0);
  copied.fill(0);
  const first = kept.toBER();
  const second = kept.toBER();
  assert.notStrictEqual(first, second);
  assert.ok(Buffer.from(first).equals(Buffer.from(second)));
  assert.deepStrictEqual(ASN1toJS(Buffer.from(first)), [Buffer.alloc(2000, 0xcd), Buffer.alloc(1 << 20, 0xab),
    many, Buffer.alloc(2000, 0xcd), Buffer.alloc(1 << 20, 0xab), 'end']);
  assert.strictEqual(kept.toBase64(), Buffer.from(first).toString('base64'));
  // What one caller does to its copy, the next one does not see.
  new Uint8Array(first).fill(1);
  assert.ok(Buffer.from(kept.toBER()).equals(Buffer.from(second)));
});

test('the constructor converts its one argument; undefined is allowed there', () => {
  const empty = new ASN1Encoder();
  assert.strictEqual(empty.toBER().byteLength, 0);
  assert.ok(empty.toBER() instanceof ArrayBuffer);
  assert.strictEqual(empty.toBase64(), '');
  assert.strictEqual(hex(new ASN1Encoder([true, 1]).toBER()), '30060101ff020101');
  assert.throws(() => new ASN1Encoder({ type: 'nope' }),
    { code: 'GenericFailure', message: 'Unable to handle this objects type field' });
});

test('toBER encodes anew each time; its flag has no effect but must be a boolean', () => {
  const encoder = JStoASN1([1, 'a']);
  const first = encoder.toBER();
  const second = encoder.toBER();
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual(Buffer.from(first), Buffer.from(second));
  for (const flag of [true, false, undefined, null]) assert.strictEqual(hex(encoder.toBER(flag)), hex(first));
  assert.throws(() => encoder.toBER(1), (error) => error.code === 'BooleanExpected');
  assert.throws(() => encoder.toBER('true'), (error) => error.code === 'BooleanExpected');
});

test('large outputs come back whole', () => {
  const big = Buffer.alloc(100000, 0xab);
  const der = Buffer.from(JStoASN1([big]).toBER());
  assert.strictEqual(der.length, 100000 + 5 + 5);
  assert.strictEqual(der.subarray(0, 10).toString('hex'), '30830186a504830186a0');
  assert.ok(der.subarray(10).equals(big));
});

test('toBase64 is standard, padded Base64 of the DER', () => {
  const rows = [
    [[], 'MAA='],
    [Buffer.from([0xfb, 0xff]), 'BAL7/w=='],
    [Buffer.from([0xfb, 0xff, 0xbf]), 'BAP7/78='],
    [Buffer.from([1, 2, 3, 4]), 'BAQBAgME'],
  ];
  for (const [value, text] of rows) {
    const encoder = JStoASN1(value);
    assert.strictEqual(encoder.toBase64(), text);
    assert.strictEqual(encoder.toBase64(), Buffer.from(encoder.toBER()).toString('base64'));
  }
});

test('encoding failures are InvalidDataEncoding from both methods', () => {
  const encoder = JStoASN1({ type: 'string', kind: 'latin1', value: 'abc' });
  const failure = { code: 'GenericFailure', message: 'Could not encode provided data into ASN.1 format' };
  assert.throws(() => encoder.toBER(), failure);
  assert.throws(() => encoder.toBase64(), failure);
});

test('the methods refuse a this that is not an ASN1Encoder', () => {
  const message = 'Failed to unwrap exclusive reference of `ASN1Encoder` type from napi value';
  for (const self of [{}, Object.create(ASN1Encoder.prototype)]) {
    assert.throws(() => ASN1Encoder.prototype.toBER.call(self), { code: 'InvalidArg', message });
    assert.throws(() => ASN1Encoder.prototype.toBase64.call(self), { code: 'InvalidArg', message });
  }
  if (ASN1Decoder) {
    const decoder = new ASN1Decoder([5, 0]);
    assert.throws(() => ASN1Encoder.prototype.toBER.call(decoder), { code: 'InvalidArg', message });
  }
});

test('openssl asn1parse accepts varied encoder outputs', (t) => {
  if (spawnSync('openssl', ['version']).status !== 0) return t.skip('openssl is not installed');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const rows = [
    true, -129, 2n ** 100n, 'Printable', 'a*b', 'żółw', Buffer.from([0, 1, 2]), null,
    new Date('2024-01-02T03:04:05Z'), new Date('2077-01-02T03:04:05.120Z'), new Date('1900-01-01T00:00:00Z'),
    [1, [2, [3, []]]],
    { type: 'oid', oid: '2.999.4294967295' },
    { type: 'set', name: { oid: 'commonName' }, value: 'Alice' },
    { type: 'date', kind: 'general', date: new Date('1999-06-01T00:00:00Z') },
    { type: 'bitstring', value: Buffer.from([0xf0]), unusedBits: 4 },
    { type: 'struct', contains: { a: 1, b: 'x' } },
    { type: 'context', kind: 'explicit', value: 3, contains: [1, 2] },
    { type: 'context', kind: 'explicit', value: 1000, contains: null },
    [{ type: 'context', kind: 'implicit', value: 2, contains: Buffer.from('hi') }],
    Buffer.alloc(300, 1),
  ];
  rows.forEach((value, index) => {
    const file = path.join(dir, `${index}.der`);
    fs.writeFileSync(file, Buffer.from(JStoASN1(value).toBER()));
    const parsed = spawnSync('openssl', ['asn1parse', '-inform', 'DER', '-in', file], { encoding: 'utf8' });
    assert.strictEqual(parsed.status, 0, `row ${index}: ${parsed.stderr}`);
    assert.doesNotMatch(parsed.stdout + parsed.stderr, /error/i, `row ${index}`);
  });
});

test('a self-signed Ed25519 certificate built with JStoASN1 parses and verifies', () => {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const rawKey = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const ed25519 = [{ type: 'oid', oid: 'ed25519' }];
  const name = [{ type: 'set', name: { oid: 'commonName' }, value: 'asn1-native test' }];
  const tbs = [
    { type: 'context', kind: 'explicit', value: 0, contains: 2 },
    12345678901234567890n,
    ed25519,
    name,
    [new Date('2024-01-01T00:00:00Z'), new Date('2054-01-01T00:00:00Z')],
    name,
    [ed25519, { type: 'bitstring', value: rawKey }],
  ];
  const signature = crypto.sign(null, Buffer.from(JStoASN1(tbs).toBER()), privateKey);
  const der = Buffer.from(JStoASN1([tbs, ed25519, { type: 'bitstring', value: signature }]).toBER());
  const certificate = new crypto.X509Certificate(der);
  assert.strictEqual(certificate.subject, 'CN=asn1-native test');
  assert.strictEqual(certificate.issuer, 'CN=asn1-native test');
  assert.strictEqual(certificate.serialNumber.toUpperCase(), 'AB54A98CEB1F0AD2');
  assert.strictEqual(new Date(certificate.validTo).toISOString(), '2054-01-01T00:00:00.000Z');
  assert.ok(certificate.verify(publicKey));
  assert.ok(certificate.publicKey.equals(publicKey));
});
