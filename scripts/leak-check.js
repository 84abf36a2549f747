'use strict';
// Leak and lifetime check, not a test: `node --expose-gc scripts/leak-check.js [rounds]`.
// Phase 1 runs every export and method `rounds` times (default 10^6) on
// varied inputs, about a third of them failing, and prints heap, external
// memory and RSS after a full GC at intervals: they must stay flat.
// Phase 2 makes a million ASN1Decoder and a million ASN1Encoder instances
// three times over, dropping each batch: RSS that stays at the first batch's
// level shows the native objects freed and reused, which only happens when
// their finalizers run. Node runs those finalizers once the event loop turns
// (not inside a synchronous loop), so both phases yield to it now and then.
const path = require('node:path');
const tls = require('node:tls');
const asn1 = require(path.join(__dirname, '..', 'lib'));

const {
  ASN1toJS, JStoASN1, BufferToBigInt, StringToBigInt, ASN1BigIntToBuffer, ASN1IntegerToBigInt,
  ASN1Decoder, ASN1Encoder, Asn1Iterator, ASN1Iterator,
} = asn1;

if (typeof global.gc !== 'function') {
  console.error('run with node --expose-gc');
  process.exit(1);
}
const rounds = Number(process.argv[2] || 1e6);

const hex = (text) => Buffer.from(text, 'hex');
const certificate = Buffer.from(tls.rootCertificates[0].replace(/-----[A-Z ]+-----/g, '').replace(/\s+/g, ''), 'base64');
const inputs = {
  certificate,
  sequence: hex('300f020105a1030201070c03616263010100'),
  integer: hex('02090100000000000000ff'),
  bitString: hex('03020780'),
  context: hex('a003020105'),
  oid: hex('0603550403'),
  time: hex('170d3439313233313233353935395a'),
  octets: hex('040441424344'),
  string: hex('0c03616263'),
  bool: hex('0101ff'),
  malformed: hex('3084ffffffff04'),
  deep: Buffer.concat([Buffer.alloc(600, hex('3080')), Buffer.alloc(600)]),
};
const values = [
  [1, 'text', Buffer.from([1, 2]), new Date(0), null, 12345678901234567890n],
  { type: 'struct', fieldNames: ['b'], contains: { a: { type: 'oid', oid: 'commonName' }, b: 'é' } },
  { type: 'context', kind: 'implicit', value: 3, contains: new Uint8Array([1, 2, 3]).buffer },
  { type: 'set', name: { type: 'oid', oid: '2.5.4.3' }, value: 'Alice' },
  { type: 'bitstring', value: Buffer.from([0x80]), unusedBits: 7 },
  { type: 'date', kind: 'general', date: new Date(Date.UTC(2100, 0, 1)) },
];
const failingValues = [Symbol('no'), { type: 'nope' }, { type: 'oid', oid: 'not.an.oid' }, { type: 'date', date: new Date(NaN) }];

// Each operation may throw; a throw counts as a run like any other.
const decoder = (bytes) => new ASN1Decoder(bytes);
const operations = {
  'ASN1toJS': (i) => ASN1toJS(i % 3 === 0 ? inputs.certificate : i % 3 === 1 ? inputs.sequence.toString('base64') : inputs.malformed),
  'JStoASN1': (i) => JStoASN1(i % 4 === 3 ? failingValues[i % failingValues.length] : values[i % values.length]),
  'BufferToBigInt': (i) => BufferToBigInt(i % 2 ? inputs.integer : 'not a buffer'),
  'StringToBigInt': (i) => StringToBigInt(i % 2 ? '-123456789012345678901234567890' : '12x'),
  'ASN1BigIntToBuffer': (i) => ASN1BigIntToBuffer(i % 2 ? -(2n ** 100n) : 5),
  'ASN1IntegerToBigInt': (i) => ASN1IntegerToBigInt(i % 2 ? 2 ** 53 : 'x'),
  'new ASN1Decoder': (i) => decoder(i % 2 ? inputs.sequence : 'not bytes'),
  'ASN1Decoder.fromBase64': (i) => ASN1Decoder.fromBase64(i % 2 ? 'AgEF' : '!!'),
  'ASN1Decoder.fromBuffer': (i) => ASN1Decoder.fromBuffer(i % 2 ? inputs.bool : [1]),
  'ASN1Decoder.fromHex': (i) => ASN1Decoder.fromHex(i % 2 ? '020105' : '0'),
  'intoArray': (i) => decoder(i % 3 ? inputs.certificate : inputs.deep).intoArray(),
  'intoBigInt': (i) => decoder(i % 2 ? inputs.integer : inputs.string).intoBigInt(),
  'intoBitString': (i) => decoder(i % 2 ? inputs.bitString : inputs.string).intoBitString(),
  'intoBool': (i) => decoder(i % 2 ? inputs.bool : inputs.string).intoBool(),
  'intoBuffer': (i) => decoder(i % 2 ? inputs.octets : inputs.string).intoBuffer(),
  'intoBytes': (i) => decoder(i % 2 ? inputs.octets : inputs.string).intoBytes(),
  'intoContextTag': (i) => decoder(i % 2 ? inputs.context : inputs.malformed).intoContextTag(),
  'intoDate': (i) => decoder(i % 2 ? inputs.time : inputs.string).intoDate(),
  'intoInteger': (i) => decoder(i % 2 ? inputs.integer.subarray(0, 3) : inputs.integer).intoInteger(),
  'intoOid': (i) => decoder(i % 2 ? inputs.oid : inputs.string).intoOid(),
  'intoString': (i) => decoder(i % 2 ? inputs.string : inputs.oid).intoString(),
  'new ASN1Encoder': (i) => new ASN1Encoder(i % 2 ? values[i % values.length] : failingValues[0]),
  'toBER': (i) => JStoASN1(values[i % values.length]).toBER(i % 2 === 0),
  'toBase64': (i) => JStoASN1(i % 2 ? values[i % values.length] : { type: 'oid', oid: '0.40' }).toBase64(),
  'Asn1Iterator#len': () => Asn1Iterator.prototype.len.call({}),
  'new Asn1Iterator': () => new Asn1Iterator(),
  'new ASN1Iterator': () => new ASN1Iterator(),
};

const mib = (bytes) => (bytes / 1048576).toFixed(1).padStart(7);
const turn = () => new Promise(setImmediate);
// Memory after full collections and the finalizers they queue.
async function memory() {
  for (let i = 0; i < 3; i++) {
    global.gc();
    await turn();
  }
  const { heapUsed, external, arrayBuffers, rss } = process.memoryUsage();
  return { heapUsed, external, arrayBuffers, rss };
}
function show(label, m) {
  console.log(`${label.padEnd(30)} heap ${mib(m.heapUsed)} MiB  external ${mib(m.external)} MiB  ` +
    `arrayBuffers ${mib(m.arrayBuffers)} MiB  rss ${mib(m.rss)} MiB`);
}

async function repeatOperations() {
  console.log(`phase 1: ${Object.keys(operations).length} operations x ${rounds} rounds`);
  const failures = Object.fromEntries(Object.keys(operations).map((name) => [name, 0]));
  const interval = Math.max(1, Math.floor(rounds / 10));
  const started = Date.now();
  show('start', await memory());
  for (let i = 0; i < rounds; i++) {
    for (const name in operations) {
      try {
        operations[name](i);
      } catch {
        failures[name]++;
      }
    }
    if (i % 1000 === 999) await turn();
    if ((i + 1) % interval === 0) show(`after ${i + 1} rounds`, await memory());
  }
  console.log(`phase 1 took ${((Date.now() - started) / 1000).toFixed(0)} s; failing runs per operation:`);
  console.log(Object.entries(failures).map(([name, n]) => `${name} ${n}`).join(', '));
}

async function dropInstances() {
  console.log('phase 2: a million instances of each class, held, then dropped; three batches');
  const payload = Buffer.concat([hex('0482012c'), Buffer.alloc(300, 7)]);
  show('before', await memory());
  for (let batch = 1; batch <= 3; batch++) {
    const held = [];
    for (let i = 0; i < 1e6; i++) {
      held.push(new ASN1Decoder(payload), new ASN1Encoder(payload));
      if (i % 10000 === 9999) await turn();
    }
    show(`batch ${batch}: holding ${held.length}`, await memory());
    // Used after the measurement, so that the batch is alive during it.
    if (held.length !== 2e6) throw new Error('lost instances');
    held.length = 0;
    show(`batch ${batch}: dropped`, await memory());
  }
}

repeatOperations().then(dropInstances);
