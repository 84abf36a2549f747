'use strict';
// `node scripts/decode-roots.js [module]`: decodes every root certificate that
// Node.js ships with the module (this checkout's by default) and encodes each
// back; fails unless all of them give their own DER again. A check that any
// installed or emulated binary can run, with nothing but Node.js around it.
const { rootCertificates } = require('node:tls');
const path = require('node:path');

const specifier = process.argv[2] || path.join(__dirname, '..');
const { ASN1toJS, JStoASN1 } = require(require.resolve(specifier, { paths: [process.cwd()] }));

let same = 0;
for (const pem of rootCertificates) {
  const der = Buffer.from(pem.replace(/-----(BEGIN|END) CERTIFICATE-----|\s+/g, ''), 'base64');
  if (Buffer.from(JStoASN1(ASN1toJS(der)).toBER()).equals(der)) same++;
}
console.log(`${process.platform}-${process.arch}: ${same} of ${rootCertificates.length} root certificates decode and encode back`);
if (same !== rootCertificates.length || same === 0) process.exit(1);
