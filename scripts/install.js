'use strict';
// The package's install step. With a prebuilt binary that loads here, nothing
// is compiled. Otherwise, and when installing the package's own checkout or
// when asked (`npm install --build-from-source`, or ASN1_NATIVE_BINARY=source),
// the addon is compiled with cmake-js: the checkout's own copy, else one that
// npx fetches for this build alone, so that no install that does not compile
// carries the build tools in its node_modules.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const sourceBuild = require('../lib/source-build.js');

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

// cmake-js as node runs it: the installed one, else through npx (the one
// beside the npm that runs this step, so that no shell is needed on Windows).
function cmakeJs() {
  try {
    return [process.execPath, [require.resolve('cmake-js/bin/cmake-js', { paths: [root] })]];
  } catch {
    const major = /\d+/.exec(require('../package.json').devDependencies['cmake-js'])[0];
    const npx = ['--yes', `--package=cmake-js@${major}`, '--', 'cmake-js'];
    const npm = process.env.npm_execpath || '';
    const beside = path.join(path.dirname(npm), 'npx-cli.js');
    if (/npm-cli\.js$/.test(npm) && fs.existsSync(beside)) return [process.execPath, [beside, ...npx]];
    return [process.platform === 'win32' ? 'npx.cmd' : 'npx', npx];
  }
}

// An installed package keeps the addon alone, not the build's intermediates.
function keepOnlyTheAddon() {
  const build = path.join(root, 'build');
  for (const [dir, keep] of [[build, 'Release'], [path.join(build, 'Release'), 'asn1_native.node']]) {
    for (const entry of fs.readdirSync(dir)) {
      if (entry !== keep) fs.rmSync(path.join(dir, entry), { recursive: true, force: true });
    }
  }
}

const ownCheckout = path.resolve(process.env.INIT_CWD || '') === root;
const fromSource = /^(true|1)$/.test(process.env.npm_config_build_from_source || '') ||
  process.env.ASN1_NATIVE_BINARY === 'source';
if (!ownCheckout && !fromSource && prebuildLoads()) process.exit(0);

const [command, args] = cmakeJs();
const result = spawnSync(command, [...args, 'compile', '--config', 'Release'], {
  cwd: root, stdio: 'inherit', shell: command === 'npx.cmd',
});
if (result.status !== 0) {
  console.error(`asn1-native: compiling the addon failed. ${sourceBuild}`);
  process.exit(result.status || 1);
}
if (!ownCheckout) keepOnlyTheAddon();
