'use strict';
// Prints the subject, serial number and validity of an X.509 certificate.
//   node examples/read-certificate.js [cert.pem]
// Without a file it reads the first of Node's bundled root certificates.
const fs = require('node:fs');
const tls = require('node:tls');
const { ASN1toJS } = require('asn1-native');

// Names of the usual attribute types; ASN1toJS shows commonName by name, the others dotted.
const kAttributeNames = { commonName: 'CN', '2.5.4.6': 'C', '2.5.4.7': 'L', '2.5.4.8': 'ST', '2.5.4.10': 'O', '2.5.4.11': 'OU' };

const pem = process.argv[2] ? fs.readFileSync(process.argv[2], 'latin1') : tls.rootCertificates[0];
const base64 = /-----BEGIN CERTIFICATE-----([\s\S]*?)-----END CERTIFICATE-----/.exec(pem)[1].replace(/\s+/g, '');

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
const [tbs] = ASN1toJS(Buffer.from(base64, 'base64'));
// tbsCertificate starts with an explicit [0] version, absent for version 1.
const fields = tbs[0].type === 'context' ? tbs.slice(1) : tbs;
const [serial, , , validity, subject] = fields;

// A Name is a SEQUENCE of SETs; each one-attribute SET decodes as { type: 'set', name, value }.
const text = (value) => (typeof value === 'string' ? value : value.value);
const name = subject.map((rdn) => `${kAttributeNames[rdn.name.oid] || rdn.name.oid}=${text(rdn.value)}`).join(', ');
// UTCTime decodes to a Date, GeneralizedTime before 2050 to { type: 'date', date }.
const instant = (time) => (time instanceof Date ? time : time.date);

console.log(`subject:    ${name}`);
console.log(`serial:     ${serial.toString(16)}`);
console.log(`not before: ${instant(validity[0]).toISOString()}`);
console.log(`not after:  ${instant(validity[1]).toISOString()}`);
