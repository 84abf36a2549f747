'use strict';
// Every root certificate Node ships decodes without a crash; the decoded
// serial numbers and validity instants agree with crypto.X509Certificate,
// and ASN1Decoder#intoArray agrees with ASN1toJS.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const { rootCertificates } = require('node:tls');
const { ASN1toJS, ASN1Decoder } = require('../../lib');

const derOf = (pem) => Buffer.from(pem.replace(/-----(BEGIN|END) CERTIFICATE-----/g, '').replace(/\s+/g, ''), 'base64');
const kCertificates = rootCertificates.map((pem) => ({ pem, der: derOf(pem), x509: new crypto.X509Certificate(pem) }));

// The tbsCertificate fields after the optional explicit [0] version.
function tbsFields(tree) {
  const tbs = tree[0];
  return tbs[0] && tbs[0].type === 'context' ? tbs.slice(1) : tbs;
}

// The element TLVs inside a definite-length constructed DER element.
function children(element) {
  const lengthOf = (at) => {
    const first = element[at];
    if (first < 0x80) return [first, 1];
    let length = 0;
    for (let i = 1; i <= (first & 0x7f); i++) length = length * 256 + element[at + i];
    return [length, 1 + (first & 0x7f)];
  };
  const [length, size] = lengthOf(1);
  const items = [];
  for (let at = 1 + size; at < 1 + size + length;) {
    const [itemLength, itemSize] = lengthOf(at + 1);
    const end = at + 1 + itemSize + itemLength;
    items.push(element.subarray(at, end));
    at = end;
  }
  return items;
}

// The bytes of tbsCertificate's validity SEQUENCE.
function validityOf(der) {
  const fields = children(children(der)[0]);
  return fields[fields[0][0] === 0xa0 ? 4 : 3];
}

// A validity instant comes back as a Date or as a "date" object holding one.
const instant = (value) => (value instanceof Date ? value : value.date);

test('there are root certificates to check', () => assert.ok(kCertificates.length > 100));

test('every root certificate decodes, with the serial number of X509Certificate', () => {
  const failures = [];
  for (const { der, x509 } of kCertificates) {
    let tree;
    try {
      tree = ASN1toJS(der);
    } catch (error) {
      failures.push(`${x509.subject.split('\n').pop()}: ${error.message}`);
      continue;
    }
    assert.strictEqual(tbsFields(tree)[0], BigInt(`0x${x509.serialNumber}`), x509.subject);
  }
  assert.deepStrictEqual(failures, []);
});

test('intoArray of each certificate deep-equals ASN1toJS', () => {
  for (const { der, x509 } of kCertificates)
    assert.deepStrictEqual(new ASN1Decoder(der).intoArray(), ASN1toJS(der), x509.subject);
});

test('the validity SEQUENCE read with intoArray gives the instants of X509Certificate', () => {
  for (const { der, x509 } of kCertificates) {
    const [notBefore, notAfter] = new ASN1Decoder(validityOf(der)).intoArray();
    assert.strictEqual(instant(notBefore).getTime(), new Date(x509.validFrom).getTime(), x509.subject);
    assert.strictEqual(instant(notAfter).getTime(), new Date(x509.validTo).getTime(), x509.subject);
  }
});
