'use strict';
// Loads the native addon, once, for every entry of the package: the binary
// prebuilt for this platform and architecture under prebuilds/, or the build
// from source under build/. A build from source exists only when one was made
// on purpose (no prebuilt binary loaded at install, or one was asked for), so
// it is tried first. ASN1_NATIVE_BINARY=prebuild or =source takes only that one.
const path = require('node:path');

const root = path.join(__dirname, '..');
const target = `${process.platform}-${process.arch}`;
const sources = {
  source: ['Release', 'Debug'].map((config) => path.join(root, 'build', config, 'asn1_native.node')),
  prebuild: [path.join(root, 'prebuilds', target, 'asn1_native.node')],
};

function candidates() {
  const only = process.env.ASN1_NATIVE_BINARY;
  if (!only) return [...sources.source, ...sources.prebuild];
  if (!sources[only]) throw new Error(`asn1-native: ASN1_NATIVE_BINARY must be "prebuild" or "source", not "${only}"`);
  return sources[only];
}

function load() {
  const failures = [];
  for (const file of candidates()) {
    try {
      return require(file);
    } catch (error) {
      const missing = error.code === 'MODULE_NOT_FOUND' && error.message.includes(file);
      // A file that is there but does not load (built for another system,
      // say) gives way to the next; its reason is kept for the error below.
      failures.push(missing ? `${file}: not there` : `${file}: ${error.message.split('\n')[0]}`);
    }
  }
  throw new Error(
    `asn1-native: no native addon loads on ${target}.\n  ${failures.join('\n  ')}\n` +
      'Building it from source needs CMake 3.15 or later, a C++20 compiler (GCC 11, Clang 14 or Visual Studio 2022 ' +
      'with its C++ workload) and Ninja or make. With those installed, npm users run `npm rebuild asn1-native`; ' +
      'pnpm users allow its install script (`pnpm approve-builds`) and run `pnpm rebuild asn1-native`.');
}

module.exports = load();
