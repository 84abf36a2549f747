'use strict';
// The packed tarball installed into an empty folder: its install step compiles
// the addon offline, then require, import and `npx asn1-native` work there.
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');

test('the packed tarball ships the build inputs and nothing else', () => {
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
  // install builds its own Release addon, which the normal run checks.
  skip: /asan/.test(process.env.LD_PRELOAD || '') && 'not under the sanitizer preload',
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

    execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
      '-keyout', 'key.pem', '-out', 'cert.pem', '-days', '1', '-subj', '/CN=packaged'], { cwd: app, stdio: 'ignore' });
    const tree = execFileSync('npx', ['asn1-native', 'decode', 'cert.pem'], { cwd: app, encoding: 'utf8' });
    assert.match(tree, /^CERTIFICATE\nArray \(3\)\n/);
    assert.match(tree, /Set commonName \(2\.5\.4\.3\) = \(utf8\) "packaged"/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
