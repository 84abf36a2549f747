'use strict';
// The two halves of JStoASN1 over the root certificates, each alone: the
// JavaScript reader, evaluated from the source the build embeds with
// stand-ins for its native helpers (every node stands and gets a number,
// which the reader keeps for identifiers, as native code numbers them; keys
// come from for-in), timed here; and the native checking and writing of the
// programs it writes, timed by the C++ harness that `npm test` builds
// (build-native/encode_harness), to which the programs are piped, written by
// a reader given no numbers, since the harness has not checked their
// identifiers.
// `node bench/native_encode.js [--quick]`.
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const asn1 = require('../lib');
const { compare, print } = require('./harness');
const { rootCertificates } = require('./corpus');

const root = path.join(__dirname, '..');
const rounds = process.argv.includes('--quick') ? 5 : 15;

function readerFactory() {
  const header = fs.readFileSync(path.join(root, 'build', 'generated', 'read_value_js.hpp'), 'utf8');
  const source = /R"js_source\(([\s\S]*)\)js_source"/.exec(header)[1];
  return (0, eval)(source);
}

let kept = [];
const names = (object) => {
  const keys = [];
  for (const key in object) keys.push(key);
  return keys;
};
const reader = (verify) => readerFactory()(256, -8.64e15, 8.64e15, verify, names,
  (view) => kept.push(Buffer.from(view)), ['utf8']);
let numbers = 0;
const readValue = reader(() => numbers++);
const readWithTexts = reader(() => true);

const trees = rootCertificates.map((der) => asn1.ASN1toJS(der));
const indices = trees.map((_, i) => i);
print(compare('encode halves: µs per certificate', [
  { name: 'JavaScript reader alone', fn: (i) => readValue(trees[i]) },
  { name: 'JStoASN1(tree)', fn: (i) => asn1.JStoASN1(trees[i]) },
  { name: 'JStoASN1(tree).toBER()', fn: (i) => asn1.JStoASN1(trees[i]).toBER() },
], indices, { rounds, warmupRounds: 2, minMs: 40 }));

const records = [];
const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
for (const tree of trees) {
  kept = [];
  const block = readWithTexts(tree);
  // The reader gives back its block: the program's length, then the program.
  const program = Buffer.from(block.subarray(4, 4 + new DataView(block.buffer).getUint32(0, true)));
  records.push(u32(program.length), program, u32(kept.length));
  for (const octets of kept) records.push(u32(octets.length), octets);
}
const harness = path.join(root, process.env.ASN1_NATIVE_TEST_BUILD || 'build-native', 'encode_harness');
if (process.env.ENCODE_PROGRAMS_OUT) fs.writeFileSync(process.env.ENCODE_PROGRAMS_OUT, Buffer.concat(records));
const run = spawnSync(harness, [String(rounds)], { input: Buffer.concat(records), encoding: 'utf8' });
if (run.error || run.status !== 0) {
  console.log(`native encode harness not run (${run.error ? run.error.code : run.stderr.trim()}); build it with npm test`);
} else {
  process.stdout.write(`\n${run.stdout}`);
}
