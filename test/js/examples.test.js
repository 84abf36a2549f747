'use strict';
// The scripts in examples/, run as a reader would run them, checked against
// openssl and crypto.X509Certificate.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const missingCommand = require('../support/missing_command.js');

const root = path.join(__dirname, '..', '..');
const withOpenssl = { skip: missingCommand('openssl') };
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-examples-'));
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));
const example = (name, ...args) => execFileSync(process.execPath, [path.join('examples', name), ...args],
  { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

test('read-certificate prints the subject, serial number and validity that X509Certificate reads', withOpenssl, () => {
  const certificate = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', path.join(dir, 'key.pem'), '-out', certificate, '-days', '10', '-subj', '/C=DE/O=Example Org/CN=example.test'],
  { stdio: 'ignore' });
  const x509 = new crypto.X509Certificate(fs.readFileSync(certificate));
  assert.strictEqual(example('read-certificate.js', certificate), [
    'subject:    C=DE, O=Example Org, CN=example.test',
    `serial:     ${BigInt(`0x${x509.serialNumber}`).toString(16)}`,
    `not before: ${new Date(x509.validFrom).toISOString()}`,
    `not after:  ${new Date(x509.validTo).toISOString()}`,
    '',
  ].join('\n'));
});

test('read-certificate without a file reads a bundled root certificate', () => {
  const x509 = new crypto.X509Certificate(require('node:tls').rootCertificates[0]);
  assert.match(example('read-certificate.js'), new RegExp(`^serial: +${BigInt(`0x${x509.serialNumber}`).toString(16)}$`, 'm'));
});

test('self-signed-ed25519 writes a certificate that openssl and X509Certificate accept', withOpenssl, () => {
  const out = path.join(dir, 'ed25519.pem');
  example('self-signed-ed25519.js', out);
  const text = execFileSync('openssl', ['x509', '-in', out, '-noout', '-text'], { encoding: 'utf8' });
  assert.match(text, /Signature Algorithm: ED25519/);
  assert.match(text, /Subject: O = asn1-native examples, CN = Ed25519 test certificate/);
  assert.match(text, /CA:TRUE/);
  execFileSync('openssl', ['verify', '-CAfile', out, out], { stdio: 'ignore' });

  const x509 = new crypto.X509Certificate(fs.readFileSync(out));
  assert.strictEqual(x509.publicKey.asymmetricKeyType, 'ed25519');
  assert.ok(x509.verify(x509.publicKey));
  assert.ok(x509.checkIssued(x509));
  assert.ok(x509.ca);
});
