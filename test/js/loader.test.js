'use strict';
// The loader of the native addon, run over a copy of its files in a
// package folder laid out for each case: which binary it takes, and what it
// says when none loads.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const target = `${process.platform}-${process.arch}`;
// The binary this process loaded, whichever it is, stands for a working one.
require('../../lib');
const addon = Object.keys(require.cache).find((file) => file.endsWith('.node'));

// Lays out a package folder with the given binaries (path -> contents) and
// requires its loader there; returns the loaded file, or the thrown message.
function loadIn(files, only) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-loader-'));
  try {
    fs.mkdirSync(path.join(dir, 'lib'));
    for (const file of ['binding.js', 'source-build.js']) {
      fs.copyFileSync(path.join(root, 'lib', file), path.join(dir, 'lib', file));
    }
    for (const [file, contents] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.writeFileSync(path.join(dir, file), contents);
    }
    const env = { ...process.env };
    if (only) env.ASN1_NATIVE_BINARY = only;
    else delete env.ASN1_NATIVE_BINARY;
    const script = `try {
        const loaded = require('./lib/binding.js');
        const file = Object.keys(require.cache).find((name) => name.endsWith('.node'));
        console.log(typeof loaded.ASN1toJS === 'function' ? require('node:path').relative(process.cwd(), file) : 'no exports');
      } catch (error) { console.log(error.message); }`;
    const result = spawnSync(process.execPath, ['-e', script], { cwd: dir, env, encoding: 'utf8' });
    return result.stdout.trim().split(path.sep).join('/');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const binary = fs.readFileSync(addon);
const prebuilt = `prebuilds/${target}/asn1_native.node`;

test('the loader takes a build from source first, else the prebuilt binary, or only the one asked for', () => {
  const both = { [prebuilt]: binary, 'build/Release/asn1_native.node': binary };
  const rows = [
    [{ [prebuilt]: binary }, undefined, prebuilt],
    [both, undefined, 'build/Release/asn1_native.node'],
    [both, 'prebuild', prebuilt],
    [both, 'source', 'build/Release/asn1_native.node'],
    // A file there that does not load (built for another system) gives way.
    [{ [prebuilt]: binary, 'build/Release/asn1_native.node': 'not a shared library' }, undefined, prebuilt],
  ];
  for (const [files, only, loaded] of rows) assert.strictEqual(loadIn(files, only), loaded, `${only}: ${loaded}`);
});

test('when no binary loads, the error says why for each and what npm and pnpm users install and run', () => {
  const message = loadIn({ [prebuilt]: 'not a shared library' });
  assert.match(message, new RegExp(`^asn1-native: no native addon loads on ${target}\\.`));
  assert.match(message, /build\/Release\/asn1_native\.node: not there/);
  assert.match(message, new RegExp(`${prebuilt}: (?!not there).+`));
  assert.match(message, /CMake 3\.15 or later, a C\+\+20 compiler/);
  assert.match(message, /`npm rebuild asn1-native` \(where npm blocks install scripts, after `npm install-scripts approve/);
  assert.match(message, /`pnpm approve-builds`.*`pnpm rebuild asn1-native`/);

  assert.match(loadIn({ [prebuilt]: binary }, 'source'), /build\/Release\/asn1_native\.node: not there/);
  assert.match(loadIn({ [prebuilt]: binary }, 'both'),
    /ASN1_NATIVE_BINARY must be "prebuild" or "source", not "both"/);
});
