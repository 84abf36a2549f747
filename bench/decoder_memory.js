'use strict';
// Creates and drops a million ASN1Decoder instances and shows heap and RSS
// before and after garbage collection: `node --expose-gc bench/decoder_memory.js`.
const { ASN1Decoder } = require('../lib');

if (typeof global.gc !== 'function') throw new Error('run with node --expose-gc');
const mib = (n) => `${(n / 1048576).toFixed(1)} MiB`;
const show = (label) => {
  const { heapUsed, rss, external } = process.memoryUsage();
  console.log(`${label.padEnd(28)} heapUsed ${mib(heapUsed)}  external ${mib(external)}  rss ${mib(rss)}`);
};
const settle = async () => {
  for (let i = 0; i < 6; i++) {
    global.gc();
    await new Promise((resolve) => setImmediate(resolve));
  }
};

(async () => {
  const der = Buffer.from('3006020101020102', 'hex');
  await settle();
  show('start');
  for (let batch = 1; batch <= 4; batch++) {
    for (let i = 0; i < 250000; i++) {
      const decoder = batch % 2 ? new ASN1Decoder(der) : ASN1Decoder.fromHex('3006020101020102');
      decoder.intoArray();
    }
    await settle();
    show(`after ${batch * 250000} instances`);
  }
})();
