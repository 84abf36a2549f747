'use strict';
// The root certificates Node.js ships, as DER.
const tls = require('node:tls');

function pemToDer(pem) {
  const body = pem.replace(/-----[^-]+-----/g, '').replace(/\s+/g, '');
  return Buffer.from(body, 'base64');
}

const rootCertificates = tls.rootCertificates.map(pemToDer);

module.exports = { rootCertificates, pemToDer };
