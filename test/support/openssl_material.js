'use strict';
// Material made by openssl for the tests that compare with `openssl asn1parse`:
// signed CMS (definite and streamed), a CSR with attributes, PKCS#12, PKCS#7
// certs-only, a certificate with a multi-valued RDN and a CRL with an entry.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// openssl runs without the sanitizer runtime that the sanitizer run preloads.
const opensslEnv = { ...process.env, LD_PRELOAD: '' };
const openssl = (args, cwd) => execFileSync('openssl', args,
  { cwd, env: opensslEnv, stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 256 * 1024 * 1024 });
const hasOpenssl = spawnSync('openssl', ['version'], { env: opensslEnv }).status === 0;

// The rows asn1parse prints for a DER file: "offset:d=depth hl=.. l=.. form: TAG".
function opensslRows(file, cwd) {
  const text = openssl(['asn1parse', '-inform', 'DER', '-in', file], cwd).toString('latin1');
  const out = [];
  for (const line of text.split('\n')) {
    // The tag's name fills a column of 18 characters; the value, if any, follows.
    const match = /^ *(\d+):d=(\d+) +hl= *(\d+) +l= *(\d+|inf) +(prim|cons): (.{0,18})/.exec(line);
    if (match) out.push(`${match[1]}:d=${match[2]} hl=${match[3]} l=${match[4]} ${match[5]}: ${match[6].trimEnd()}`);
  }
  return out;
}

// Makes the material in `dir`; returns the names of its DER files.
function makeMaterial(dir) {
  const run = (...args) => openssl(args, dir);
  fs.writeFileSync(path.join(dir, 'message.txt'), 'a message to sign\n');
  run('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-keyout', 'key.pem',
    '-out', 'cert.pem', '-days', '2', '-subj', '/CN=signer+OU=unit+O=org/C=XX', '-multivalue-rdn');
  run('x509', '-in', 'cert.pem', '-outform', 'DER', '-out', 'multi-valued-rdn.der');
  run('req', '-new', '-key', 'key.pem', '-subj', '/CN=request', '-addext', 'subjectAltName=DNS:example.test',
    '-addext', 'keyUsage=digitalSignature', '-outform', 'DER', '-out', 'csr.der');
  run('cms', '-sign', '-in', 'message.txt', '-signer', 'cert.pem', '-inkey', 'key.pem', '-outform', 'DER',
    '-out', 'cms-definite.der');
  run('cms', '-sign', '-stream', '-in', 'message.txt', '-signer', 'cert.pem', '-inkey', 'key.pem', '-outform', 'DER',
    '-out', 'cms-streamed.der');
  run('pkcs12', '-export', '-inkey', 'key.pem', '-in', 'cert.pem', '-passout', 'pass:secret', '-out', 'bundle.p12');
  run('crl2pkcs7', '-nocrl', '-certfile', 'cert.pem', '-outform', 'DER', '-out', 'certs-only.p7b');
  // A CRL revoking the certificate with a reason code, from a throwaway CA database.
  fs.writeFileSync(path.join(dir, 'index.txt'), '');
  fs.writeFileSync(path.join(dir, 'crlnumber'), '01\n');
  fs.writeFileSync(path.join(dir, 'ca.cnf'), '[ca]\ndefault_ca = default\n[default]\ndatabase = index.txt\n' +
    'crlnumber = crlnumber\ndefault_md = sha256\ndefault_crl_days = 30\n');
  const ca = ['-config', 'ca.cnf', '-keyfile', 'key.pem', '-cert', 'cert.pem'];
  run('ca', ...ca, '-revoke', 'cert.pem', '-crl_reason', 'keyCompromise');
  run('ca', ...ca, '-gencrl', '-out', 'crl.pem');
  run('crl', '-in', 'crl.pem', '-outform', 'DER', '-out', 'crl.der');
  return ['multi-valued-rdn.der', 'csr.der', 'cms-definite.der', 'cms-streamed.der', 'bundle.p12', 'certs-only.p7b',
    'crl.der'];
}

module.exports = { hasOpenssl, openssl, opensslRows, makeMaterial };
