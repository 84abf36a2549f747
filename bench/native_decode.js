'use strict';
// The native decode alone: feeds the root certificates to the C++ harness
// that `npm test` builds (build-native/decode_harness) and prints its line.
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { rootCertificates } = require('./corpus');

const harness = path.join(__dirname, '..', process.env.ASN1_NATIVE_TEST_BUILD || 'build-native', 'decode_harness');
const rounds = process.argv.includes('--quick') ? '5' : '15';
const run = spawnSync(harness, [rounds], { input: Buffer.concat(rootCertificates), encoding: 'utf8' });
if (run.error || run.status !== 0) {
  console.log(`native decode harness not run (${run.error ? run.error.code : run.stderr.trim()}); build it with npm test`);
} else {
  process.stdout.write(run.stdout);
}
