'use strict';
// Loads the native addon, once, for every entry of the package: the binary
// prebuilt for this platform and architecture under prebuilds/, or the build
// from source under build/. A build from source exists only when one was made
// on purpose (no prebuilt binary loaded at install, or one was asked for), so
// it is tried first. ASN1_NATIVE_BINARY=prebuild or =source takes only that one.
const path = require('node:path');
const sourceBuild = require('./source-build.js');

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
      const reason = missing ? 'not there' : error.message.split('\n')[0].replace(`${file}: `, '');
      failures.push(`${file}: ${reason}`);
    }
  }
  throw new Error(`asn1-native: no native addon loads on ${target}.\n  ${failures.join('\n  ')}\n${sourceBuild}`);
}

module.exports = load();
