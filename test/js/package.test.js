'use strict';
// The packed tarball installed into an empty folder: its install step takes the
// prebuilt binary for this machine, or compiles the addon offline where there
// is none; then require, import and `npx asn1-native` work there.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const missingCommand = require('../support/missing_command.js');

const root = path.join(__dirname, '..', '..');

test('the packed tarball ships the build inputs and nothing else', { skip: missingCommand('npm') }, () => {
  const [pack] = JSON.parse(execFileSync('npm', ['pack', '--dry-run', '--json'], { cwd: root, encoding: 'utf8' }));
  const files = pack.files.map((entry) => entry.path);
  const top = [...new Set(files.map((name) => name.split('/')[0]))].sort();
  const prebuilt = fs.existsSync(path.join(root, 'prebuilds')) ? ['prebuilds'] : [];
  assert.deepStrictEqual(top,
    ['CMakeLists.txt', 'LICENSE', 'README.md', 'bin', 'cmake', 'lib', 'package.json', ...prebuilt, 'scripts', 'src']);
  assert.deepStrictEqual(files.filter((name) => name.startsWith('scripts/')), ['scripts/install.js']);
  for (const needed of ['lib/index.js', 'lib/binding.js', 'lib/index.mjs', 'lib/index.d.ts', 'bin/asn1-native.js',
    'src/addon/materialize.js', 'src/addon/read_value.js', 'src/addon/script_js.hpp.in']) {
    assert.ok(files.includes(needed), needed);
  }
  assert.ok(files.some((name) => name.startsWith('src/core/')));
});

test('installed from the tarball into an empty folder, the package requires, imports and runs', {
  // Under the sanitizer run every child would load the ASan runtime; the
  // installed package has its own binary, which the normal run checks.
  skip: (/asan/.test(process.env.LD_PRELOAD || '') && 'not under the sanitizer preload') ||
    missingCommand('npm', 'npx', 'openssl'),
}, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-package-'));
  try {
    const [pack] = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', dir], { cwd: root, encoding: 'utf8' }));
    const app = path.join(dir, 'app');
    fs.mkdirSync(app);
    fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', private: true }));
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--prefer-offline', path.join(dir, pack.filename)],
      { cwd: app, stdio: 'pipe' });

    const run = (args) => execFileSync(process.execPath, args, { cwd: app, encoding: 'utf8' });
    assert.strictEqual(run(['-e', "console.log(require('asn1-native').ASN1toJS('020105'))"]), '5n\n');
    assert.strictEqual(run(['--input-type=module', '-e',
      "import { JStoASN1 } from 'asn1-native'; console.log(JStoASN1([1, 'a']).toBase64())"]), 'MAYCAQETAWE=\n');
    assert.strictEqual(run(['-e', "const { parseTLV } = require('asn1-native/tlv'); " +
      "console.log(parseTLV(Buffer.from('3080020105' + '0000', 'hex')).children[0].contents[0])"]), '5\n');
    assert.strictEqual(run(['--input-type=module', '-e',
      "import { parseTLV } from 'asn1-native/tlv'; console.log(parseTLV(new Uint8Array([0x31, 0])).tag)"]), '17\n');

    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
      '-keyout', 'key.pem', '-out', 'cert.pem', '-days', '1', '-subj', '/CN=packaged'], { cwd: app, stdio: 'ignore' });
    const tree = execFileSync('npx', ['asn1-native', 'decode', 'cert.pem'], { cwd: app, encoding: 'utf8' });
    assert.match(tree, /^CERTIFICATE\n {4}0:d=0  hl=4 l= *\d+ cons: SEQUENCE\n/);
    assert.match(tree, /OBJECT  OID commonName \(2\.5\.4\.3\)\n.*UTF8STRING  String \(utf8\) "packaged"\n/);
    assert.strictEqual(run(['-e', "const { isASN1Error } = require('asn1-native/errors'); " +
      "try { require('asn1-native').ASN1toJS('0c01ff'); } catch (e) { console.log(isASN1Error(e)); }"]), 'true\n');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A folder of links to node, npm, npx and the shell that npm runs scripts
// with, to stand for a PATH with no compiler, CMake, make or Ninja on it.
function nodeOnlyPath(dir) {
  const bin = path.join(dir, 'bin');
  fs.mkdirSync(bin);
  for (const name of ['node', 'npm', 'npx']) {
    fs.symlinkSync(fs.realpathSync(path.join(path.dirname(process.execPath), name)), path.join(bin, name));
  }
  fs.symlinkSync('/bin/sh', path.join(bin, 'sh'));
  return bin;
}

function sizeOf(dir) {
  return fs.readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .reduce((sum, entry) => sum + fs.statSync(path.join(entry.parentPath ?? entry.path, entry.name)).size, 0);
}

const hostPrebuild = path.join(root, 'prebuilds', `${process.platform}-${process.arch}`, 'asn1_native.node');
const npmBeside = fs.existsSync(path.join(path.dirname(process.execPath), 'npm'));

test('with a prebuilt binary, the tarball installs on a PATH of node and npm alone, with or without install scripts', {
  skip: (/asan/.test(process.env.LD_PRELOAD || '') && 'not under the sanitizer preload') ||
    (!fs.existsSync(hostPrebuild) && 'no prebuilt binary for this machine (npm run prebuild makes it)') ||
    (!npmBeside && 'npm is not installed beside node') || missingCommand('npm'),
}, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-prebuilt-'));
  try {
    const [pack] = JSON.parse(execFileSync('npm', ['pack', '--json', '--pack-destination', dir], { cwd: root, encoding: 'utf8' }));
    const env = { ...process.env, PATH: nodeOnlyPath(dir) };
    delete env.ASN1_NATIVE_BINARY;
    for (const flags of [[], ['--ignore-scripts']]) {
      const app = path.join(dir, `app${flags.join('')}`);
      fs.mkdirSync(app);
      fs.writeFileSync(path.join(app, 'package.json'), JSON.stringify({ name: 'app', private: true }));
      execFileSync('npm', ['install', '--no-audit', '--no-fund', '--prefer-offline', ...flags,
        path.join(dir, pack.filename)], { cwd: app, env, stdio: 'pipe' });
      const modules = path.join(app, 'node_modules');
      assert.deepStrictEqual(fs.readdirSync(modules).filter((name) => !name.startsWith('.')), ['asn1-native'], flags);
      assert.ok(!fs.existsSync(path.join(modules, 'asn1-native', 'build')), 'nothing was compiled');
      assert.ok(sizeOf(modules) < 3 * 1024 * 1024, `node_modules holds ${sizeOf(modules)} bytes`);
      const out = execFileSync(process.execPath, [path.join(root, 'scripts', 'decode-roots.js'), 'asn1-native'],
        { cwd: app, env, encoding: 'utf8' });
      assert.match(out, /: (\d+) of \1 root certificates decode and encode back/);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
