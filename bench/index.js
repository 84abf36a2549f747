'use strict';
// `npm run bench`: this module against the pure-JavaScript ASN.1 libraries,
// interleaved round by round; µs per operation and ratios.
const asn1 = require('../lib');
const { compare } = require('./harness');

const quick = process.argv.includes('--quick');

// Each phase in a process of its own, so that what one phase keeps alive
// (decoded trees, large inputs) does not weigh on the collector of another.
function phase(script, ...args) {
  const run = require('node:child_process').spawnSync(process.execPath,
    [require.resolve(script), ...args, ...(quick ? ['--quick'] : [])], { stdio: 'inherit' });
  if (run.status !== 0) process.exit(run.status || 1);
}

function der(tag, contents) {
  const octets = [];
  for (let n = contents.length; n > 0; n = Math.floor(n / 256)) octets.unshift(n % 256);
  const length = contents.length < 128 ? [contents.length] : [0x80 | octets.length, ...octets];
  return Buffer.concat([Buffer.from([tag, ...length]), contents]);
}

function scalingSection() {
  const cases = [];
  const ints = Buffer.concat(Array.from({ length: 1e5 }, (_, i) => der(0x02, Buffer.from([i & 0x7f]))));
  cases.push(['SEQUENCE of 10^5 INTEGERs', der(0x30, ints)]);
  for (const mib of [1, 4, 16]) cases.push([`OCTET STRING of ${mib} MiB`, der(0x04, Buffer.alloc(mib << 20, 7))]);
  for (const depth of [10, 100, 200]) {
    let value = der(0x02, Buffer.from([1]));
    for (let i = 0; i < depth; i++) value = der(0x30, value);
    cases.push([`SEQUENCE nested ${depth} deep`, value]);
  }
  console.log('\n## scaling: µs per operation\n');
  console.log('| input | bytes | decode (ASN1toJS) | encode (JStoASN1().toBER()) |');
  console.log('|---|---:|---:|---:|');
  for (const [name, bytes] of cases) {
    const tree = asn1.ASN1toJS(bytes);
    const result = compare(name, [
      { name: 'decode', fn: (b) => asn1.ASN1toJS(b) },
      { name: 'encode', fn: () => asn1.JStoASN1(tree).toBER() },
    ], [bytes], { rounds: quick ? 3 : 7, warmupRounds: 1, minMs: 20 });
    const [d, e] = result.rows;
    console.log(`| ${name} | ${bytes.length} | ${d.median.toFixed(1)} | ${e.median.toFixed(1)} |`);
  }
}

for (const name of ['roots', 'floor', 'crl', 'large', 'scaling', 'kinds']) phase('./decode', name);
console.log('\n## the native decode alone (C++ harness over the root certificates)\n');
phase('./native_decode');
for (const name of ['forge', 'asn1js', 'large']) phase('./encode', name);
console.log('\n## the halves of the encoding, each alone (the JavaScript reader, and a C++ harness over its programs)\n');
phase('./native_encode');
phase('./structure');
scalingSection();
