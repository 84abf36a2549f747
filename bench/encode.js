'use strict';
// The encoding phase of `npm run bench`, in a process of its own: Node's
// root certificates, decoded by each library into its own tree, back to DER,
// and a SEQUENCE holding a 10 MiB Buffer beside one copy of the Buffer.
// `node bench/encode.js [--quick]`.
const asn1 = require('../lib');
const { compare, print, ratio } = require('./harness');
const { rootCertificates } = require('./corpus');
const { encoders } = require('./peers');

const quick = process.argv.includes('--quick');
const options = quick ? { rounds: 5, warmupRounds: 1, minMs: 20 } : { rounds: 15, warmupRounds: 3, minMs: 40 };

function roots() {
  const trees = rootCertificates.map((der) => asn1.ASN1toJS(der));
  const forgeTrees = encoders.forgeTrees(rootCertificates);
  const asn1jsTrees = encoders.asn1jsTrees(rootCertificates);
  const indices = trees.map((_, i) => i);
  const result = compare('encode: the decoded trees back to DER, µs per certificate', [
    { name: 'JStoASN1(tree).toBER()', fn: (i) => asn1.JStoASN1(trees[i]).toBER() },
    { name: 'forge toDer getBytes', fn: (i) => encoders.forgeToDerBytes(forgeTrees[i]) },
    { name: 'forge toDer + Buffer', fn: (i) => encoders.forgeToDer(forgeTrees[i]) },
    { name: 'asn1js toBER', fn: (i) => encoders.asn1jsToBER(asn1jsTrees[i]) },
  ], indices, options);
  print(result);
  console.log('\nratios (the median over rounds of the ratio within each round):');
  console.log(`- JStoASN1(tree).toBER() / forge toDer getBytes: ` +
    `${ratio(result, 'JStoASN1(tree).toBER()', 'forge toDer getBytes').toFixed(2)}`);
  console.log(`- JStoASN1(tree).toBER() / asn1js toBER: ` +
    `${ratio(result, 'JStoASN1(tree).toBER()', 'asn1js toBER').toFixed(2)}`);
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
    `${ratio(result, 'JStoASN1([buffer]).toBER()', 'Buffer.from (one copy)').toFixed(2)}`);
}

roots();
large();
