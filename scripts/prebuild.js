'use strict';
// `npm run prebuild [target...]`: the prebuilt binaries, prebuilds/<target>/
// asn1_native.node, for every target (or the ones named), each compiled in
// build-prebuild/<target> with its toolchain, which is installed from Debian's
// packages when missing.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root, targets, run, ensureCommands } = require('./targets.js');

const names = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(targets);
for (const name of names) if (!targets[name]) throw new Error(`no such target: ${name}`);
ensureCommands(names.map((name) => ({ command: targets[name].compiler, packages: targets[name].packages })));

const headers = path.dirname(require.resolve('node-api-headers/package.json'));
const jobs = String(Math.min(8, os.availableParallelism()));
for (const name of names) {
  const target = targets[name];
  const build = path.join(root, 'build-prebuild', name);
  console.log(`== ${name}`);
  run('cmake', ['-S', '.', '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DASN1_NATIVE_PREBUILD=ON',
    '-DASN1_NATIVE_WERROR=ON', `-DNODE_API_INCLUDE_DIR=${path.join(headers, 'include')}`,
    `-DNODE_API_DEF=${path.join(headers, 'def', 'node_api.def')}`,
    ...(target.toolchain ? [`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, target.toolchain)}`] : [])]);
  run('cmake', ['--build', build, '--target', 'asn1_native', '--parallel', jobs]);
  const out = path.join(root, 'prebuilds', name);
  fs.mkdirSync(out, { recursive: true });
  fs.copyFileSync(path.join(build, 'asn1_native.node'), path.join(out, 'asn1_native.node'));
  console.log(`prebuilds/${name}/asn1_native.node: ${fs.statSync(path.join(out, 'asn1_native.node')).size} bytes`);
}
