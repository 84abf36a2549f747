'use strict';
// The asn1-native command run as a child process on a certificate and key
// made by openssl in a temporary folder.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const { Readable } = require('node:stream');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const bin = path.join(__dirname, '..', '..', 'bin', 'asn1-native.js');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-cli-'));
const file = (name) => path.join(dir, name);
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
  '-keyout', file('key.pem'), '-out', file('cert.pem'), '-days', '30', '-subj', '/C=DE/O=Example/CN=example.test'],
{ stdio: 'ignore' });
const pem = fs.readFileSync(file('cert.pem'), 'latin1');
const x509 = new crypto.X509Certificate(pem);
const der = x509.raw;
fs.writeFileSync(file('cert.der'), der);
fs.writeFileSync(file('both.pem'), pem + fs.readFileSync(file('key.pem'), 'latin1'));

function cli(args, input) {
  const result = spawnSync(process.execPath, [bin, ...args], { input, cwd: dir });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString() };
}

test('decode prints the PEM label and an indented tree with types', () => {
  const { status, stdout, stderr } = cli(['decode', 'cert.pem']);
  assert.strictEqual(stderr, '');
  assert.strictEqual(status, 0);
  const lines = stdout.toString().split('\n');
  assert.deepStrictEqual(lines.slice(0, 5), ['CERTIFICATE', 'Array (3)', '  Array (8)', '    [0] explicit', '      BigInt 2']);
  assert.strictEqual(lines[5], `    BigInt ${BigInt(`0x${x509.serialNumber}`)}`);
  for (const expected of ['      OID sha256WithEcDSA (1.2.840.10045.4.3.2)', '      Set 2.5.4.6 = "DE"',
    '      Set commonName (2.5.4.3) = (utf8) "example.test"', `      Date ${new Date(x509.validTo).toISOString()}`,
    '        OID secp256r1 (1.2.840.10045.3.1.7)', '      BitString (65 bytes, 0 unused bits)']) {
    assert.ok(lines.includes(expected), expected);
  }
});

test('every input form, detected or forced, gives the same tree', () => {
  const tree = cli(['decode', 'cert.pem']).stdout.toString().split('\n').slice(1).join('\n');
  const rows = [
    { args: ['decode', 'cert.der'] },
    { args: ['decode', '--der', 'cert.der'] },
    { args: ['decode', '-'], input: der },
    { args: ['decode'], input: der.toString('hex').replace(/(.{64})/g, '$1\n') },
    { args: ['decode', '--hex'], input: der.toString('hex').replace(/(..)/g, '$1:') },
    { args: ['decode', '-'], input: der.toString('base64') },
    { args: ['decode', '--base64', '-'], input: `${der.toString('base64').replace(/(.{76})/g, '$1\n')}\n` },
  ];
  for (const { args, input } of rows) {
    const result = cli(args, input);
    assert.deepStrictEqual([result.status, result.stderr, result.stdout.toString()], [0, '', tree], args.join(' '));
  }
});

test('decode prints every PEM block under its label', () => {
  const { status, stdout } = cli(['decode', '--pem', 'both.pem']);
  assert.strictEqual(status, 0);
  const labels = stdout.toString().split('\n').filter((line) => /^[A-Z ]+$/.test(line));
  assert.deepStrictEqual(labels, ['CERTIFICATE', 'PRIVATE KEY']);
});

test('decode --json spells BigInts as decimal text and bytes as hex, and encode reads it back', () => {
  const json = cli(['decode', '--json', 'cert.der']).stdout.toString();
  const [tbs, , signature] = JSON.parse(json);
  assert.deepStrictEqual(tbs[1], { type: 'bigint', value: BigInt(`0x${x509.serialNumber}`).toString() });
  assert.strictEqual(signature.type, 'bitstring');
  assert.strictEqual(signature.value, der.subarray(der.length - signature.value.length / 2).toString('hex'));
  assert.deepStrictEqual(tbs[4][1], { type: 'time', value: new Date(x509.validTo).toISOString() });

  assert.deepStrictEqual(cli(['encode'], json).stdout, der);
  assert.strictEqual(cli(['encode', '--base64'], json).stdout.toString(), `${der.toString('base64')}\n`);
  assert.strictEqual(cli(['encode', '--pem', 'CERTIFICATE'], json).stdout.toString(), pem);
  const blocks = JSON.parse(cli(['decode', '--json', 'both.pem']).stdout);
  assert.deepStrictEqual(blocks.map((block) => block.label), ['CERTIFICATE', 'PRIVATE KEY']);
  assert.deepStrictEqual(blocks[0].value, JSON.parse(json));
});

test('encode writes the descriptive objects and tagged values of a hand-written description', () => {
  fs.writeFileSync(file('value.json'), JSON.stringify([
    5, 'text', null, true,
    { type: 'bigint', value: '-129' },
    { type: 'buffer', value: '0102' },
    { type: 'time', value: '2024-01-02T03:04:05Z' },
    { type: 'oid', oid: 'commonName' },
    { type: 'bitstring', value: 'f0', unusedBits: 4 },
    { type: 'date', kind: 'general', date: '2024-01-02T03:04:05Z' },
    { type: 'context', kind: 'implicit', value: 1, contains: { type: 'arraybuffer', value: 'abcd' } },
    { type: 'struct', contains: { a: 1, b: { type: 'bigint', value: '2' } }, fieldNames: ['b'] },
  ]));
  const expected = '304b' + '020105' + '130474657874' + '0500' + '0101ff' + '0202ff7f' + '04020102' +
    '170d3234303130323033303430355a' + '0603550403' + '030204f0' + '180f32303234303130323033303430355a' +
    '8102abcd' + '3006020102020101';
  assert.strictEqual(cli(['encode', 'value.json']).stdout.toString('hex'), expected);
});

test('bad input gives one line on standard error and status 1, without a stack trace', () => {
  const rows = [
    { args: ['decode', 'missing.pem'], message: 'asn1-native decode: cannot read missing.pem: ENOENT' },
    { args: ['decode'], input: '0c01ff',
      message: 'asn1-native decode: The provided ASN1 data is malformed and cannot be decoded [GenericFailure]' },
    { args: ['decode'], input: '', message: 'asn1-native decode: the input is empty' },
    { args: ['decode', '--hex'], input: '0g', message: 'asn1-native decode: the input is not valid hexadecimal text' },
    { args: ['decode', '--pem', 'cert.der'], message: 'asn1-native decode: no PEM block found (expected -----BEGIN LABEL-----)' },
    { args: ['decode', '--json', '--xml'], message: 'asn1-native: unknown option "--xml" for decode (see asn1-native --help)' },
    { args: ['decode', '--hex', '--der'], message: 'asn1-native: --hex and --der cannot be combined (see asn1-native --help)' },
    { args: ['sign'], message: 'asn1-native: unknown command "sign" (see asn1-native --help)' },
    { args: [], message: 'asn1-native: missing command (see asn1-native --help)' },
    { args: ['encode', '--pem'], message: 'asn1-native: --pem needs a label such as CERTIFICATE (see asn1-native --help)' },
    { args: ['decode', '--max-size', '1.5M'],
      message: 'asn1-native: --max-size needs a byte count such as 1048576 or 64M (see asn1-native --help)' },
    { args: ['encode'], input: '{"type":', message: /^asn1-native encode: the input is not JSON: / },
    { args: ['encode'], input: '{"type":"oid","oid":"nope"}', message: 'asn1-native encode: Unable to handle this OID [GenericFailure]' },
    { args: ['encode'], input: '{"type":"buffer","value":"abc"}', message: 'asn1-native encode: the value.value must be hexadecimal text' },
    { args: ['encode'], input: '[{"type":"time","value":"soon"}]',
      message: 'asn1-native encode: the value[0].value must be a date such as 2024-01-02T03:04:05Z' },
  ];
  for (const { args, input, message } of rows) {
    const { status, stdout, stderr } = cli(args, input);
    assert.strictEqual(status, 1, args.join(' '));
    assert.strictEqual(stdout.length, 0, args.join(' '));
    assert.match(stderr, /^[^\n]+\n$/, args.join(' '));
    if (typeof message === 'string') assert.strictEqual(stderr, `${message}\n`);
    else assert.match(stderr, message);
  }
});

// The command fed from a stream of zeros that never ends, killed by a safety timer if it does not stop.
function cliOnEndlessInput(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [bin, ...args], { cwd: dir, stdio: ['pipe', 'pipe', 'pipe'] });
    const zeros = Buffer.alloc(64 * 1024);
    const source = new Readable({ read() { this.push(zeros); } });
    child.stdin.on('error', () => {});
    source.pipe(child.stdin);
    const timer = setTimeout(() => child.kill('SIGKILL'), 20_000);
    let stderr = '';
    child.stderr.on('data', (data) => { stderr += data; });
    child.on('close', (status) => {
      clearTimeout(timer);
      source.destroy();
      resolve({ status, stderr });
    });
  });
}

test('an endless standard input is refused past --max-size, for decode and encode', async () => {
  for (const command of ['decode', 'encode']) {
    const { status, stderr } = await cliOnEndlessInput([command, '-']);
    assert.deepStrictEqual([status, stderr],
      [1, `asn1-native ${command}: standard input is larger than the --max-size of 67108864 bytes\n`]);
  }
});

test('a large file is refused past --max-size without being read, and trailing octets are reported', () => {
  fs.writeFileSync(file('sparse.bin'), '');
  fs.truncateSync(file('sparse.bin'), 1024 ** 3);
  fs.writeFileSync(file('trailing.der'), Buffer.from('020105' + '0000', 'hex'));
  const rows = [
    { args: ['decode', 'sparse.bin'], message: 'sparse.bin is larger than the --max-size of 67108864 bytes' },
    { args: ['decode', '--max-size', '100', 'cert.der'], message: 'cert.der is larger than the --max-size of 100 bytes' },
    { args: ['encode', '--max-size', '10', 'cert.pem'], message: 'cert.pem is larger than the --max-size of 10 bytes' },
    { args: ['decode', 'trailing.der'], message: '2 trailing octets after the first TLV, at offset 3' },
    { args: ['decode', '--max-size', '2M'], input: Buffer.concat([der, der]),
      message: `${der.length} trailing octets after the first TLV, at offset ${der.length}` },
  ];
  for (const { args, input, message } of rows) {
    const result = cli(args, input);
    assert.deepStrictEqual([result.status, result.stderr], [1, `asn1-native ${args[0]}: ${message}\n`], args.join(' '));
  }
  fs.rmSync(file('sparse.bin'));
  assert.strictEqual(cli(['decode', '--max-size', String(der.length), 'cert.der']).status, 0);
});

test('--help documents both commands and every option', () => {
  const { status, stdout } = cli(['--help']);
  assert.strictEqual(status, 0);
  for (const word of ['decode', 'encode', '--der', '--pem', '--hex', '--base64', '--json', 'LABEL', '--max-size']) {
    assert.ok(stdout.toString().includes(word), word);
  }
  assert.deepStrictEqual(cli(['decode', '--help']).stdout, stdout);
});
