'use strict';
// `npm run prebuild [target...]`: the prebuilt binaries, prebuilds/<target>/
// asn1_native.node, for every target (or the ones named), each compiled in
// build-prebuild/<target> with its toolchain, which is installed from Debian's
// packages when missing. Each binary is then checked: the module entry is its
// only export, and it asks the system for nothing newer than it must.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { root, targets, run, ensureCommands, unpackPackage } = require('./targets.js');

const names = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(targets);
for (const name of names) if (!targets[name]) throw new Error(`no such target: ${name}`);
ensureCommands([
  { command: 'cmake', packages: ['cmake'] },
  { command: 'ninja', packages: ['ninja-build'] },
  ...names.map((name) => ({ command: targets[name].compiler, packages: targets[name].packages })),
]);

// The Node-API headers of the lockfile: the installed ones, else (in a checkout
// where `npm ci` has not run) the same version unpacked from the registry.
function nodeApiHeaders() {
  try {
    return path.dirname(require.resolve('node-api-headers/package.json', { paths: [root] }));
  } catch {
    const lock = JSON.parse(fs.readFileSync(path.join(root, 'package-lock.json'), 'utf8'));
    return unpackPackage('node-api-headers', lock.packages['node_modules/node-api-headers'].version);
  }
}

const headers = nodeApiHeaders();
const jobs = String(Math.min(4, os.availableParallelism()));
// The newest glibc a Linux binary may ask for: what the oldest supported
// systems have, and what src/platform/glibc_floor.cpp holds the build to.
const kGlibcFloor = '2.18';

// What the binary exports and what it needs from the system, read with objdump.
function inspect(file) {
  if (fs.readFileSync(file).subarray(0, 2).toString() === 'MZ') {
    const dump = execFileSync('x86_64-w64-mingw32-objdump', ['-p', file], { encoding: 'utf8' });
    const exported = /\[Ordinal\/Name Pointer\] Table\n((?:\t\[.*\n)*)/.exec(dump)[1];
    return {
      exports: [...exported.matchAll(/\] (\S+)/g)].map((m) => m[1]),
      needs: [...dump.matchAll(/DLL Name: (\S+)/g)].map((m) => m[1]),
    };
  }
  const dump = execFileSync('objdump', ['-T', file], { encoding: 'utf8' });
  const exports = [...dump.matchAll(/^\S+ g +\S+ +\.\S+\s+\S+\s+\S+\s+(\S+)$/gm)].map((m) => m[1]);
  const versions = new Map();
  for (const [, family, version] of dump.matchAll(/\((GLIBC|GLIBCXX|CXXABI|GCC)_([\d.]+)\)/g)) {
    const newest = versions.get(family);
    if (!newest || version.localeCompare(newest, 'en', { numeric: true }) > 0) versions.set(family, version);
  }
  return { exports, needs: [...versions].map(([family, version]) => `${family}_${version}`) };
}

for (const name of names) {
  const target = targets[name];
  const build = path.join(root, 'build-prebuild', name);
  console.log(`== ${name}`);
  run('cmake', ['-S', '.', '-B', build, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DASN1_NATIVE_PREBUILD=ON',
    '-DASN1_NATIVE_WERROR=ON', `-DNODE_API_INCLUDE_DIR=${path.join(headers, 'include')}`,
    `-DNODE_API_DEF=${path.join(headers, 'def', 'node_api.def')}`,
    ...(target.toolchain ? [`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, target.toolchain)}`] : [])]);
  run('cmake', ['--build', build, '--target', 'asn1_native', '--parallel', jobs]);
  const out = path.join(root, 'prebuilds', name, 'asn1_native.node');
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.copyFileSync(path.join(build, 'asn1_native.node'), out);
  const { exports, needs } = inspect(out);
  console.log(`prebuilds/${name}/asn1_native.node: ${fs.statSync(out).size} bytes, exports ${exports.join(' ')}, ` +
    `needs at most ${needs.join(' ')}`);
  if (exports.join() !== 'napi_register_module_v1') throw new Error(`${name} exports more than the module entry`);
  if (needs.some((need) => /^(GLIBCXX|CXXABI)_/.test(need))) throw new Error(`${name} needs the system's libstdc++`);
  const glibc = needs.find((need) => need.startsWith('GLIBC_'));
  if (glibc && glibc.slice(6).localeCompare(kGlibcFloor, 'en', { numeric: true }) > 0) {
    throw new Error(`${name} needs ${glibc}, newer than glibc ${kGlibcFloor}`);
  }
}
