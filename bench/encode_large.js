'use strict';
// `node bench/encode_large.js`: encoding large byte strings, µs per
// operation, beside the cost of copying the same bytes once.
const asn1 = require('../lib');
const { compare, print } = require('./harness');

const mib = 1 << 20;
const flat = Buffer.alloc(16 * mib, 7);
const many = Array.from({ length: 200 }, (_, i) => [Buffer.alloc(mib, i)]);
const copyInto = Buffer.allocUnsafe(16 * mib);
const options = { rounds: 9, warmupRounds: 1, minMs: 20 };

print(compare('16 MiB Buffer, µs per operation', [
  { name: 'JStoASN1(buffer).toBER()', fn: () => asn1.JStoASN1(flat).toBER() },
  { name: 'one copy of 16 MiB', fn: () => flat.copy(copyInto) },
  { name: 'Buffer.from of 16 MiB', fn: () => Buffer.from(flat) },
], [0], options));
print(compare('200 SEQUENCEs around 1 MiB each, µs per operation', [
  { name: 'JStoASN1(sequences).toBER()', fn: () => asn1.JStoASN1(many).toBER() },
  { name: 'one copy of 200 MiB', fn: () => Buffer.concat(many.map((s) => s[0])) },
], [0], options));
