'use strict';
// The encoding phases of `npm run bench`, each in a process of its own:
// Node's root certificates, decoded by each library into its own tree, back
// to DER, and a SEQUENCE holding a 10 MiB Buffer beside one copy of the
// Buffer. Only the trees of the libraries timed side by side are alive, so
// that no third library's heap weighs on the collector of either:
//   node bench/encode.js forge|asn1js|large [--quick]
const asn1 = require('../lib');
const { compare, print, ratio } = require('./harness');
const { rootCertificates } = require('./corpus');
const { encoders } = require('./peers');

const quick = process.argv.includes('--quick');
const options = quick ? { rounds: 5, warmupRounds: 1, minMs: 20 } : { rounds: 15, warmupRounds: 3, minMs: 40 };

// Our trees beside those of one peer, with the ratios to its encoder.
function roots(peer, contenders) {
  const trees = rootCertificates.map((der) => asn1.ASN1toJS(der));
  const indices = trees.map((_, i) => i);
  const result = compare(`encode: the decoded trees back to DER beside ${peer}, µs per certificate`, [
    { name: 'JStoASN1(tree).toBER()', fn: (i) => asn1.JStoASN1(trees[i]).toBER() },
    ...contenders,
  ], indices, options);
  print(result);
  console.log('\nratios (the median over rounds of the ratio within each round):');
  return (name, target) => console.log(`- JStoASN1(tree).toBER() / ${name}: ` +
    `${ratio(result, 'JStoASN1(tree).toBER()', name).toFixed(2)}${target ? ` (target ≤ ${target})` : ''}`);
}

function large() {
  const payload = Buffer.alloc(10 << 20, 7);
  const value = [payload];
  const result = compare('encode: a SEQUENCE holding a 10 MiB Buffer, µs per operation', [
    { name: 'JStoASN1([buffer]).toBER()', fn: () => asn1.JStoASN1(value).toBER() },
    { name: 'Buffer.from (one copy)', fn: () => Buffer.from(payload) },
  ], [0], { ...options, minMs: 100 });
  print(result);
  console.log(`\n- JStoASN1([buffer]).toBER() / Buffer.from: ` +
    `${ratio(result, 'JStoASN1([buffer]).toBER()', 'Buffer.from (one copy)').toFixed(2)} (target ≤ 2)`);
}

const phases = {
  forge() {
    const forgeTrees = encoders.forgeTrees(rootCertificates);
    const line = roots('node-forge', [
      { name: 'forge toDer getBytes', fn: (i) => encoders.forgeToDerBytes(forgeTrees[i]) },
      { name: 'forge toDer + Buffer', fn: (i) => encoders.forgeToDer(forgeTrees[i]) },
    ]);
    line('forge toDer getBytes', 0.67);
  },
  asn1js() {
    const asn1jsTrees = encoders.asn1jsTrees(rootCertificates);
    const line = roots('asn1js', [{ name: 'asn1js toBER', fn: (i) => encoders.asn1jsToBER(asn1jsTrees[i]) }]);
    line('asn1js toBER');
  },
  large,
};

const phase = phases[process.argv[2]];
if (!phase) throw new Error(`usage: node bench/encode.js ${Object.keys(phases).join('|')} [--quick]`);
phase();
