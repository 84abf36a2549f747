'use strict';
// The package's install step. With a prebuilt binary that loads here, nothing
// is compiled. Otherwise, and when installing the package's own checkout or
// when asked (`npm install --build-from-source`, or ASN1_NATIVE_BINARY=source),
// the addon is compiled with cmake-js: the checkout's own copy, else one that
// npx fetches for this build alone, so that no install that does not compile
// carries the build tools in its node_modules.
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const root = path.join(__dirname, '..');
const prebuild = path.join(root, 'prebuilds', `${process.platform}-${process.arch}`, 'asn1_native.node');

function prebuildLoads() {
  try {
    require(prebuild);
    return true;
  } catch {
    return false;
  }
}

function localCmakeJs() {
  try {
    return require.resolve('cmake-js/bin/cmake-js', { paths: [root] });
  } catch {
    return undefined;
  }
}

const ownCheckout = path.resolve(process.env.INIT_CWD || '') === root;
const fromSource = /^(true|1)$/.test(process.env.npm_config_build_from_source || '') ||
  process.env.ASN1_NATIVE_BINARY === 'source';
if (!ownCheckout && !fromSource && prebuildLoads()) process.exit(0);

const args = ['compile', '--config', 'Release'];
const cmakeJs = localCmakeJs();
const [command, commandArgs] = cmakeJs
  ? [process.execPath, [cmakeJs, ...args]]
  : ['npx', ['--yes', '--package=cmake-js@^8.0.0', '--', 'cmake-js', ...args]];
const result = spawnSync(command, commandArgs, { cwd: root, stdio: 'inherit', shell: process.platform === 'win32' && !cmakeJs });
if (result.status !== 0) {
  console.error(
    'asn1-native: compiling the addon failed. It needs CMake 3.15 or later, a C++20 compiler (GCC 11, Clang 14 or ' +
      'Visual Studio 2022) and Ninja or make.');
  process.exit(result.status || 1);
}
