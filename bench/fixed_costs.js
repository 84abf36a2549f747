'use strict';
// What each call of the classes costs beyond its ASN.1 work: the smallest
// values, beside the host's own floor (an ArrayBuffer, which every toBER
// makes), and the root certificates for scale. Given another build of the
// addon, both run in this process, interleaved round by round, with the
// ratio of theirs to this one's.
// `node bench/fixed_costs.js [other/asn1_native.node] [--quick]`.
const path = require('node:path');
const { compare, ratio } = require('./harness');
const { rootCertificates } = require('./corpus');

const rounds = process.argv.includes('--quick') ? 5 : 15;
const other = process.argv.slice(2).find((arg) => arg.endsWith('.node'));
const builds = [['this build', require('../lib')]];
if (other) builds.push(['other build', require(path.resolve(other))]);

const trees = rootCertificates.map((der) => builds[0][1].ASN1toJS(der));
const indices = trees.map((_, i) => i);
const emptySequence = Buffer.from('3000', 'hex');

// The operations on one build, by name; each takes an index into the roots.
function operations(asn1) {
  const nullEncoder = asn1.JStoASN1(null);
  const rootEncoders = trees.map((tree) => asn1.JStoASN1(tree));
  const emptyDecoder = new asn1.ASN1Decoder(emptySequence);
  return {
    'JStoASN1(null)': () => asn1.JStoASN1(null),
    'JStoASN1(null) toBER()': () => nullEncoder.toBER(),
    'new ASN1Decoder(30 00)': () => new asn1.ASN1Decoder(emptySequence),
    'ASN1Decoder.fromHex("3000")': () => asn1.ASN1Decoder.fromHex('3000'),
    '30 00 intoArray()': () => emptyDecoder.intoArray(),
    'JStoASN1(root)': (i) => asn1.JStoASN1(trees[i]),
    'JStoASN1(root) toBER()': (i) => rootEncoders[i].toBER(),
    'new ASN1Decoder(root).intoArray()': (i) => new asn1.ASN1Decoder(rootCertificates[i]).intoArray(),
  };
}

const floors = { 'new ArrayBuffer(2)': () => new ArrayBuffer(2), 'new ArrayBuffer(1500)': () => new ArrayBuffer(1500) };
const ops = builds.map(([, asn1]) => operations(asn1));
console.log(`\n## fixed costs: µs per call (median of ${rounds} rounds)\n`);
console.log(`| call | ${builds.map(([name]) => name).join(' | ')} |${other ? ' other / this |' : ''}`);
console.log(`|---|${builds.map(() => '---:|').join('')}${other ? '---:|' : ''}`);
for (const name of [...Object.keys(ops[0]), ...Object.keys(floors)]) {
  const contenders = floors[name] ? [{ name: builds[0][0], fn: floors[name] }]
    : builds.map(([build], i) => ({ name: build, fn: ops[i][name] }));
  const result = compare(name, contenders, indices, { rounds, warmupRounds: 2, minMs: 20 });
  const cells = result.rows.map((row) => row.median.toFixed(2));
  if (other) cells.push(floors[name] ? '' : ratio(result, 'other build', 'this build').toFixed(2));
  while (cells.length < builds.length + (other ? 1 : 0)) cells.push('');
  console.log(`| ${name} | ${cells.join(' | ')} |`);
}
