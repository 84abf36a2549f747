'use strict';
// Builds and signs a self-signed Ed25519 certificate with JStoASN1 and
// node:crypto, checks it with crypto.X509Certificate and prints it as PEM.
//   node examples/self-signed-ed25519.js [out.pem]
const crypto = require('node:crypto');
const fs = require('node:fs');
const { ASN1toJS, JStoASN1 } = require('asn1-native');

const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');

// The SubjectPublicKeyInfo that Node exports, decoded: [[{ oid: 'ed25519' }], bitstring].
const subjectPublicKeyInfo = ASN1toJS(publicKey.export({ type: 'spki', format: 'der' }));
const ed25519 = [{ type: 'oid', oid: 'ed25519' }];
const name = [
  { type: 'set', name: { oid: '2.5.4.10' }, value: 'asn1-native examples' },
  { type: 'set', name: { oid: 'commonName' }, value: 'Ed25519 test certificate' },
];
const notBefore = new Date(Math.floor(Date.now() / 1000) * 1000);
const notAfter = new Date(notBefore.getTime() + 365 * 24 * 3600 * 1000);
// A positive serial number of up to 64 bits (the top bit cleared, since INTEGERs are signed).
const serial = crypto.randomBytes(8).readBigUInt64BE() >> 1n;
const extension = (oid, critical, value) => [{ type: 'oid', oid }, critical, Buffer.from(JStoASN1(value).toBER())];

const tbsCertificate = [
  { type: 'context', kind: 'explicit', value: 0, contains: 2 }, // version 3
  serial,
  ed25519, // signature algorithm
  name, // issuer
  [notBefore, notAfter], // validity: Dates before 2050 are written as UTCTime
  name, // subject
  subjectPublicKeyInfo,
  {
    type: 'context', kind: 'explicit', value: 3, contains: [ // extensions
      extension('2.5.29.19', true, [true]), // basicConstraints: cA
      extension('2.5.29.15', true, { type: 'bitstring', value: Buffer.from([0x06]), unusedBits: 1 }), // keyUsage: keyCertSign, cRLSign
    ],
  },
];

const tbsDer = Buffer.from(JStoASN1(tbsCertificate).toBER());
const signature = crypto.sign(null, tbsDer, privateKey);
const certificate = JStoASN1([tbsCertificate, ed25519, { type: 'bitstring', value: signature, unusedBits: 0 }]);

const pem = `-----BEGIN CERTIFICATE-----\n${certificate.toBase64().match(/.{1,64}/g).join('\n')}\n-----END CERTIFICATE-----\n`;
const x509 = new crypto.X509Certificate(pem);
if (!x509.verify(publicKey)) throw new Error('the signature does not verify');
console.error(`subject ${x509.subject.replace(/\n/g, ', ')}; serial ${x509.serialNumber}; valid to ${x509.validTo}`);

if (process.argv[2]) fs.writeFileSync(process.argv[2], pem);
else process.stdout.write(pem);
