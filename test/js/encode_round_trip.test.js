'use strict';
// Round trips between JStoASN1 and ASN1toJS: values whose conversion is exact
// come back unchanged, and decoded root certificates re-encode to their DER.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const tls = require('node:tls');
const { JStoASN1, ASN1toJS } = require('../../lib');

const skip = ASN1toJS ? false : 'ASN1toJS is not built into this addon';

test('exact values come back from ASN1toJS unchanged', { skip }, () => {
  const values = [
    true, false, null, 0n, -129n, 2n ** 100n, 'Printable text', '', 'abé', Buffer.from([1, 2]), Buffer.alloc(0),
    [1n, 'a', null, [true]],
    new Date('2024-01-02T03:04:05Z'), new Date('2077-01-02T03:04:05.120Z'),
    { type: 'oid', oid: 'commonName' },
    { type: 'oid', oid: '1.2.3' },
    { type: 'set', name: { type: 'oid', oid: 'commonName' }, value: 'Alice' },
    { type: 'set', name: { type: 'oid', oid: '2.5.4.10' }, value: { type: 'string', kind: 'ia5', value: 'ab' } },
    { type: 'string', kind: 'ia5', value: 'abc' },
    { type: 'string', kind: 'utf8', value: 'abc' },
    { type: 'date', kind: 'general', date: new Date('1999-06-01T00:00:00.250Z') },
    { type: 'bitstring', value: Buffer.from([0xf0]), unusedBits: 4 },
    { type: 'context', kind: 'explicit', value: 3, contains: [5n] },
  ];
  for (const value of values) assert.deepStrictEqual(ASN1toJS(JStoASN1(value).toBER()), value);
});

test('every bundled root certificate re-encodes to its own DER', { skip }, () => {
  const changed = tls.rootCertificates.filter((pem) => {
    const der = new crypto.X509Certificate(pem).raw;
    return !Buffer.from(JStoASN1(ASN1toJS(der)).toBER()).equals(der);
  });
  assert.deepStrictEqual(changed, []);
});
