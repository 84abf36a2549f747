'use strict';
// A CRL of 100,000 revoked certificates, made once by `openssl ca -gencrl`
// from an index of our own writing and kept as DER in a cache directory
// under the system's temporary directory (set ASN1_NATIVE_BENCH_CACHE to
// keep it elsewhere). `node bench/crl.js` prints its path.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kEntries = 100000;

function cacheDir() {
  return process.env.ASN1_NATIVE_BENCH_CACHE || path.join(os.tmpdir(), 'asn1-native-bench');
}

// The index lines `openssl ca` keeps: status, expiry, revocation time,
// serial in hex, file name, subject. Serials are 16 octets, as public CAs
// draw them at random.
function indexLines(count) {
  const lines = [];
  for (let i = 1; i <= count; i++) {
    const serial = ('5' + (BigInt(i) * 0x9e3779b97f4a7c15n).toString(16).padStart(31, '0')).slice(0, 32).toUpperCase();
    const day = String(1 + (i % 28)).padStart(2, '0');
    lines.push(`R\t300101000000Z\t2401${day}120000Z,keyCompromise\t${serial}\tunknown\t/CN=leaf ${i}`);
  }
  return lines.join('\n') + '\n';
}

function make(file) {
  const dir = fs.mkdtempSync(path.join(cacheDir(), 'make-'));
  const at = (name) => path.join(dir, name);
  const run = (...args) => execFileSync('openssl', args, { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
  fs.writeFileSync(at('index.txt'), indexLines(kEntries));
  fs.writeFileSync(at('crlnumber'), '01\n');
  fs.writeFileSync(at('ca.cnf'), [
    '[ca]', 'default_ca = bench', '[bench]', `database = ${at('index.txt')}`, `crlnumber = ${at('crlnumber')}`,
    `certificate = ${at('ca.pem')}`, `private_key = ${at('ca.key')}`, 'default_md = sha256',
    'default_crl_days = 30', 'crl_extensions = crl_ext', '[crl_ext]', 'authorityKeyIdentifier = keyid:always',
    '[req]', 'distinguished_name = dn', 'prompt = no', '[dn]', 'CN = Bench CRL issuer', '',
  ].join('\n'));
  run('req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes', '-keyout', at('ca.key'),
    '-out', at('ca.pem'), '-days', '3650', '-config', at('ca.cnf'), '-addext', 'subjectKeyIdentifier = hash');
  run('ca', '-gencrl', '-batch', '-config', at('ca.cnf'), '-out', at('crl.pem'));
  run('crl', '-in', at('crl.pem'), '-outform', 'DER', '-out', file + '.part');
  fs.renameSync(file + '.part', file);
  fs.rmSync(dir, { recursive: true, force: true });
}

// The CRL's DER, made on first use.
function crl() {
  const file = path.join(cacheDir(), `crl-${kEntries}.der`);
  if (!fs.existsSync(file)) {
    fs.mkdirSync(cacheDir(), { recursive: true });
    make(file);
  }
  return fs.readFileSync(file);
}

module.exports = { crl, kEntries };

if (require.main === module) {
  const der = crl();
  console.log(`${path.join(cacheDir(), `crl-${kEntries}.der`)}: ${der.length} bytes`);
}
