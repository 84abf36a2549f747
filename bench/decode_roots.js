'use strict';
// Median microseconds per root certificate for ASN1toJS(der), over Node's
// bundled root certificates: `node bench/decode_roots.js [rounds]`.
const { rootCertificates } = require('node:tls');
const { ASN1toJS } = require('../lib');

const derOf = (pem) => Buffer.from(pem.replace(/-----(BEGIN|END) CERTIFICATE-----/g, '').replace(/\s+/g, ''), 'base64');
const certificates = rootCertificates.map(derOf);
const rounds = Number(process.argv[2] || 25);

function round() {
  const start = process.hrtime.bigint();
  for (const der of certificates) ASN1toJS(der);
  return Number(process.hrtime.bigint() - start) / 1000 / certificates.length;
}

for (let i = 0; i < 200; i++) round();  // warm-up
const times = Array.from({ length: rounds }, round).sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
const bytes = certificates.reduce((sum, der) => sum + der.length, 0) / certificates.length;
console.log(`${certificates.length} certificates (mean ${bytes.toFixed(0)} bytes), ${rounds} rounds: ` +
  `median ${median.toFixed(2)} µs per certificate (min ${times[0].toFixed(2)}, max ${times[times.length - 1].toFixed(2)})`);
