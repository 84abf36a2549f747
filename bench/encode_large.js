'use strict';
// `node bench/encode_large.js`: encoding large byte strings, µs per
// operation, beside the cost of copying the same bytes into fresh memory.
const asn1 = require('../lib');
const { compare, print } = require('./harness');

const mib = 1 << 20;
const options = { rounds: 9, warmupRounds: 1, minMs: 20 };
const flat = Buffer.alloc(16 * mib, 7);
const one = Buffer.alloc(mib, 7);
let nested = one;
for (let i = 0; i < 200; i++) nested = [nested];
const siblings = Array.from({ length: 200 }, (_, i) => [Buffer.alloc(mib, i)]);

print(compare('16 MiB Buffer, µs per operation', [
  { name: 'JStoASN1(buffer).toBER()', fn: () => asn1.JStoASN1(flat).toBER() },
  { name: 'Buffer.from (one copy)', fn: () => Buffer.from(flat) },
], [0], options));
print(compare('1 MiB Buffer, flat and inside 200 nested SEQUENCEs, µs per operation', [
  { name: 'JStoASN1(nested).toBER()', fn: () => asn1.JStoASN1(nested).toBER() },
  { name: 'JStoASN1(flat).toBER()', fn: () => asn1.JStoASN1(one).toBER() },
  { name: 'Buffer.from (one copy)', fn: () => Buffer.from(one) },
], [0], options));
print(compare('200 SEQUENCEs of 1 MiB each, µs per operation', [
  { name: 'JStoASN1(sequences).toBER()', fn: () => asn1.JStoASN1(siblings).toBER() },
  { name: 'Buffer.concat (one copy)', fn: () => Buffer.concat(siblings.map((s) => s[0])) },
], [0], options));
