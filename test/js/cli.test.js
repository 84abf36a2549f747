'use strict';
// The asn1-native command run as a child process on material made by openssl
// in a temporary folder.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, spawnSync } = require('node:child_process');
const { Readable } = require('node:stream');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const tls = require('node:tls');
const { JStoASN1 } = require('asn1-native');
const { parseTLV } = require('asn1-native/tlv');
const { openssl, opensslRows, makeMaterial } = require('../support/openssl_material.js');
const missingCommand = require('../support/missing_command.js');

const bin = path.join(__dirname, '..', '..', 'bin', 'asn1-native.js');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-cli-'));
const file = (name) => path.join(dir, name);
test.after(() => fs.rmSync(dir, { recursive: true, force: true }));

// The certificate, key and material that most tests read, made by openssl.
const withOpenssl = { skip: missingCommand('openssl') };
function makeFixtures() {
  openssl(['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', 'key.pem', '-out', 'cert.pem', '-days', '30', '-subj', '/C=DE/O=Example/CN=example.test'], dir);
  const pem = fs.readFileSync(file('cert.pem'), 'latin1');
  const x509 = new crypto.X509Certificate(pem);
  fs.writeFileSync(file('cert.der'), x509.raw);
  fs.writeFileSync(file('both.pem'), pem + fs.readFileSync(file('key.pem'), 'latin1'));
  fs.mkdirSync(file('material'));
  return { pem, x509, der: x509.raw, material: makeMaterial(file('material')) };
}
const { pem, x509, der, material } = withOpenssl.skip ? {} : makeFixtures();

function cli(args, input) {
  const result = spawnSync(process.execPath, [bin, ...args], { input, cwd: dir, maxBuffer: 64 * 1024 * 1024 });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString() };
}

// The dump's rows in asn1parse's terms: "offset:d=depth hl=.. l=.. form: TAG", without the values.
const rowsOf = (stdout) => stdout.toString().split('\n').filter((line) => /^ *\d+:d=/.test(line)).map((line) => {
  const [, offset, depth, hl, l, form, name] = /^ *(\d+):d=(\d+) +hl=(\d+) +l= *(\d+|inf) (prim|cons): +(.+?)(?: {2}|$)/.exec(line);
  return `${offset}:d=${depth} hl=${hl} l=${l} ${form}: ${name}`;
});

test('decode dumps every TLV in asn1parse columns, with the value of each primitive and its type', withOpenssl, () => {
  const { status, stdout, stderr } = cli(['decode', 'cert.pem']);
  assert.deepStrictEqual([status, stderr], [0, '']);
  const lines = stdout.toString().split('\n');
  assert.deepStrictEqual(lines.slice(0, 5), ['CERTIFICATE',
    `    0:d=0  hl=${der[1] === 0x82 ? 4 : 3} l=${String(der.length - (der[1] === 0x82 ? 4 : 3)).padStart(4)} cons: SEQUENCE`,
    lines[2], '    8:d=2  hl=2 l=   3 cons:     cont [ 0 ]', '   10:d=3  hl=2 l=   1 prim:       INTEGER  BigInt 2']);
  for (const value of [`INTEGER  BigInt ${BigInt(`0x${x509.serialNumber}`)}`, 'OBJECT  OID sha256WithEcDSA (1.2.840.10045.4.3.2)',
    'PRINTABLESTRING  String "DE"', 'OBJECT  OID commonName (2.5.4.3)', 'UTF8STRING  String (utf8) "example.test"',
    `UTCTIME  Date ${new Date(x509.validTo).toISOString()}`, 'OBJECT  OID secp256r1 (1.2.840.10045.3.1.7)',
    'BIT STRING  BitString (65 bytes, 0 unused bits)']) {
    assert.ok(lines.some((line) => line.endsWith(value)), value);
  }
  assert.deepStrictEqual(rowsOf(stdout), opensslRows('cert.der', dir));
});

test('CMS, a CSR, PKCS#12, PKCS#7, a CRL and a multi-valued RDN dump with exit 0, row for row as asn1parse', withOpenssl, () => {
  for (const name of material) {
    const { status, stdout, stderr } = cli(['decode', path.join('material', name)]);
    assert.deepStrictEqual([status, stderr], [0, ''], name);
    assert.deepStrictEqual(rowsOf(stdout), opensslRows(name, file('material')), name);
  }
  // Values the value decoder reads inside what it cannot read whole.
  const crl = cli(['decode', 'material/crl.der']).stdout.toString();
  assert.match(crl, /OBJECT  OID 2\.5\.29\.21\n.*OCTET STRING  Buffer \(3 bytes\) 0a0101\n/);
  const streamed = cli(['decode', 'material/cms-streamed.der']).stdout.toString();
  assert.match(streamed, /l= inf cons: {11}OCTET STRING\n.*OCTET STRING  Buffer \(19 bytes\) 61206d65737361676520746f207369676e0d0a\n.* prim: {13}EOC\n/);
});

test('an input of megabytes is dumped in pieces, with the rows and the faults of the whole', withOpenssl, () => {
  const tlv = (identifier, ...parts) => {
    const contents = Buffer.concat(parts);
    const length = contents.length < 0x80 ? [contents.length]
      : [0x84, ...[24, 16, 8, 0].map((shift) => (contents.length >>> shift) & 0xff)];
    return Buffer.concat([Buffer.from([identifier, ...length]), contents]);
  };
  const roots = tls.rootCertificates.map((text) => Buffer.from(text.replace(/-----[A-Z ]+-----|\s/g, ''), 'base64'));
  // Certificates in one SEQUENCE larger than a piece, and an OCTET STRING larger than a piece inside another.
  const large = tlv(0x30, tlv(0x30, ...roots, ...roots, ...roots, ...roots, ...roots, ...roots, ...roots),
    tlv(0xa1, tlv(0x04, Buffer.alloc(3 * 1024 * 1024, 0xab))), roots[0]);
  assert.ok(large.length > 4 * 1024 * 1024);
  fs.writeFileSync(file('large.der'), large);
  const { status, stdout, stderr } = cli(['decode', 'large.der']);
  assert.deepStrictEqual([status, stderr], [0, '']);
  assert.deepStrictEqual(rowsOf(stdout), opensslRows('large.der', dir));
  // A fault deep inside: the last certificate's length one octet too long.
  const faulty = Buffer.from(large);
  faulty[large.length - roots[0].length + 3] += 1;
  const expected = (() => { try { parseTLV(faulty); } catch (error) { return error.message; } return assert.fail(); })();
  assert.match(expected, /\(at offset \d+\)$/);
  assert.deepStrictEqual(cli(['decode', '--der'], faulty), { status: 1, stdout: Buffer.alloc(0),
    stderr: `asn1-native decode: ${expected} [GenericFailure]\n` });
});

test('every input form, detected or forced, gives the same dump, and binary input is never taken for text', withOpenssl, () => {
  const dump = cli(['decode', 'cert.pem']).stdout.toString().split('\n').slice(1).join('\n');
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
    assert.deepStrictEqual([result.status, result.stderr, result.stdout.toString()], [0, '', dump], args.join(' '));
  }
  // One TLV of printable octets: [APPLICATION 1] of 32 octets, not Base64 text.
  const printable = Buffer.from(`A ${'x'.repeat(32)}`, 'latin1');
  assert.deepStrictEqual(rowsOf(cli(['decode'], printable).stdout), ['0:d=0 hl=2 l=32 prim: appl [ 1 ]']);
});

test('decode prints every PEM block under its label', withOpenssl, () => {
  const { status, stdout } = cli(['decode', '--pem', 'both.pem']);
  assert.strictEqual(status, 0);
  const labels = stdout.toString().split('\n').filter((line) => /^[A-Z ]+$/.test(line));
  assert.deepStrictEqual(labels, ['CERTIFICATE', 'PRIVATE KEY']);
});

test('decode --json spells BigInts as decimal text and bytes as hex, and encode reads it back, PEM included', withOpenssl, () => {
  const json = cli(['decode', '--json', 'cert.der']).stdout.toString();
  const [tbs, , signature] = JSON.parse(json);
  assert.deepStrictEqual(tbs[1], { type: 'bigint', value: BigInt(`0x${x509.serialNumber}`).toString() });
  assert.strictEqual(signature.type, 'bitstring');
  assert.strictEqual(signature.value, der.subarray(der.length - signature.value.length / 2).toString('hex'));
  assert.deepStrictEqual(tbs[4][1], { type: 'time', value: new Date(x509.validTo).toISOString() });

  assert.deepStrictEqual(cli(['encode'], json).stdout, der);
  assert.strictEqual(cli(['encode', '--base64'], json).stdout.toString(), `${der.toString('base64')}\n`);
  assert.strictEqual(cli(['encode', '--pem', 'CERTIFICATE'], json).stdout.toString(), pem);
  const blocks = cli(['decode', '--json', 'both.pem']).stdout.toString();
  assert.deepStrictEqual(JSON.parse(blocks).map((block) => block.label), ['CERTIFICATE', 'PRIVATE KEY']);
  assert.deepStrictEqual(JSON.parse(blocks)[0].value, JSON.parse(json));
  assert.strictEqual(cli(['encode'], blocks).stdout.toString(), fs.readFileSync(file('both.pem'), 'latin1'));
  // Elements the value decoder leaves undecoded (ENUMERATED, REAL) are written back as they were read.
  for (const hex of ['0a0102', '30060a0101020105', 'a0030a0101', 'bf1f053003090100', '3000']) {
    const described = cli(['decode', '--json'], hex).stdout;
    assert.strictEqual(cli(['encode'], described).stdout.toString('hex'), hex, hex);
  }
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

test('bad input gives one line on standard error and status 1, without a stack trace', withOpenssl, () => {
  fs.writeFileSync(file('one-octet.der'), Buffer.from([0x30]));
  const rows = [
    { args: ['decode', 'missing.pem'], message: 'asn1-native decode: cannot read missing.pem: ENOENT' },
    { args: ['decode', '--json'], input: '0c01ff', message: 'asn1-native decode: The provided ASN1 data is malformed ' +
      'and cannot be decoded (--json prints only what the value decoder reads; without --json, decode dumps any BER) [GenericFailure]' },
    { args: ['decode', '--json', 'material/cms-definite.der'], message: /^asn1-native decode: The provided ASN1 data is malformed/ },
    { args: ['decode'], input: '', message: 'asn1-native decode: the input is empty' },
    { args: ['decode', 'one-octet.der'], message: 'asn1-native decode: the input is neither one BER TLV (truncated length ' +
      'octets: they run past the end of the input (at offset 0)) nor PEM, hexadecimal or Base64 text' },
    { args: ['decode'], input: 'not asn.1!', message: /^asn1-native decode: the input is neither one BER TLV \(.*\(at offset 0\)\) nor PEM/ },
    { args: ['decode', '--hex'], input: '0g', message: 'asn1-native decode: the input is not valid hexadecimal text' },
    { args: ['decode', '--pem', 'cert.der'], message: 'asn1-native decode: no PEM block found (expected -----BEGIN LABEL-----)' },
    { args: ['decode', '--json', '--xml'], message: 'asn1-native: unknown option "--xml" for decode (see asn1-native --help)' },
    { args: ['decode', '--hex', '--der'], message: 'asn1-native: --hex and --der cannot be combined (see asn1-native --help)' },
    { args: ['decode', '--max-size', '1.5M'],
      message: 'asn1-native: --max-size needs a byte count such as 1048576 or 64M (see asn1-native --help)' },
    { args: ['sign'], message: 'asn1-native: unknown command "sign" (see asn1-native --help)' },
    { args: [], message: 'asn1-native: missing command (see asn1-native --help)' },
    { args: ['encode', '--pem'], message: 'asn1-native: --pem needs a label such as CERTIFICATE (see asn1-native --help)' },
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

test('a truncated input, a length past the end and trailing octets exit 1 with the offset, in any form', withOpenssl, () => {
  const streamed = fs.readFileSync(file('material/cms-streamed.der'));
  const rows = [
    ...[2, 10, 100, der.length - 1].map((cut) => ({ name: `the certificate cut to ${cut} octets`, bytes: der.subarray(0, cut) })),
    { name: 'the streamed CMS without its last end-of-contents', bytes: streamed.subarray(0, streamed.length - 2) },
    { name: 'a length past the end', bytes: Buffer.from('3006020101', 'hex'), offset: 0 },
    { name: 'trailing octets', bytes: Buffer.from('0201050000', 'hex'), offset: 3 },
    { name: 'a second certificate', bytes: Buffer.concat([der, der]), offset: der.length },
    // Text forms of many megabytes are checked without exhausting the regular expression stack.
    { name: 'Base64 text of 12 MB', form: ['--base64'], bytes: Buffer.alloc(9e6).toString('base64'), offset: 2 },
    { name: 'hexadecimal text of 24 MB', form: [], bytes: Buffer.alloc(12e6).toString('hex'), offset: 2 },
  ];
  for (const { name, form = ['--der'], bytes, offset } of rows) {
    const { status, stdout, stderr } = cli(['decode', ...form], bytes);
    assert.deepStrictEqual([status, stdout.length], [1, 0], name);
    assert.match(stderr, /^asn1-native decode: [^\n]+ \(at offset (\d+)\) \[GenericFailure\]\n$/, name);
    if (offset !== undefined) assert.match(stderr, new RegExp(`\\(at offset ${offset}\\)`), name);
  }
});

test('decode into a pipe closed early ends quietly', withOpenssl, () => {
  const many = Buffer.from(JStoASN1(Array.from({ length: 20000 }, (_, i) => i)).toBER());
  fs.writeFileSync(file('many.der'), many);
  const { headerLength, length } = parseTLV(many);
  const result = spawnSync('bash', ['-c', `"${process.execPath}" "${bin}" decode many.der | head -1; exit "\${PIPESTATUS[0]}"`],
    { cwd: dir, encoding: 'utf8' });
  assert.deepStrictEqual([result.status, result.stdout, result.stderr], [0, `    0:d=0  hl=${headerLength} l=${length} cons: SEQUENCE\n`, '']);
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

test('a file larger than --max-size is refused without being read', withOpenssl, () => {
  fs.writeFileSync(file('sparse.bin'), '');
  fs.truncateSync(file('sparse.bin'), 1024 ** 3);
  const rows = [
    { args: ['decode', 'sparse.bin'], message: 'sparse.bin is larger than the --max-size of 67108864 bytes' },
    { args: ['decode', '--max-size', '100', 'cert.der'], message: 'cert.der is larger than the --max-size of 100 bytes' },
    { args: ['encode', '--max-size', '10', 'cert.pem'], message: 'cert.pem is larger than the --max-size of 10 bytes' },
  ];
  for (const { args, message } of rows) {
    const result = cli(args);
    assert.deepStrictEqual([result.status, result.stderr], [1, `asn1-native ${args[0]}: ${message}\n`], args.join(' '));
  }
  fs.rmSync(file('sparse.bin'));
  assert.strictEqual(cli(['decode', '--max-size', String(der.length), 'cert.der']).status, 0);
  assert.strictEqual(cli(['decode', '--max-size', '1k', '-'], der).status, 0);
});

test('--help documents both commands and every option, --version prints the version', () => {
  const { status, stdout } = cli(['--help']);
  assert.strictEqual(status, 0);
  for (const word of ['decode', 'encode', '--der', '--pem', '--hex', '--base64', '--json', 'LABEL', '--max-size', '--version']) {
    assert.ok(stdout.toString().includes(word), word);
  }
  assert.deepStrictEqual(cli(['decode', '--help']).stdout, stdout);
  const version = cli(['--version']);
  assert.deepStrictEqual([version.status, version.stdout.toString()], [0, `asn1-native ${require('../../package.json').version}\n`]);
});
