'use strict';
// The decoding phases of `npm run bench`, each run in a process of its own
// so that nothing but its input is alive while the decoders are timed:
//   node bench/decode.js roots|floor|crl|large|scaling|kinds [--quick]
const asn1 = require('../lib');
const { compare, print, ratio } = require('./harness');
const { decoders, forgeValue, forgeFromDer, rebuild } = require('./peers');

const quick = process.argv.includes('--quick');
const options = quick ? { rounds: 5, warmupRounds: 1, minMs: 20 } : { rounds: 15, warmupRounds: 3, minMs: 40 };

function der(tag, contents) {
  const octets = [];
  for (let n = contents.length; n > 0; n = Math.floor(n / 256)) octets.unshift(n % 256);
  const length = contents.length < 128 ? [contents.length] : [0x80 | octets.length, ...octets];
  return Buffer.concat([Buffer.from([tag, ...length]), contents]);
}

function line(text) {
  console.log(`- ${text}`);
}

const forgeWalk = (bytes) => forgeValue(forgeFromDer(bytes, { decodeBitStrings: false }));

const phases = {
  roots() {
    const { rootCertificates } = require('./corpus');
    const result = compare(`decode: ${rootCertificates.length} root certificates, µs per certificate`, [
      { name: 'ASN1toJS', fn: (bytes) => asn1.ASN1toJS(bytes) },
      { name: 'ASN1Decoder intoArray', fn: (bytes) => new asn1.ASN1Decoder(bytes).intoArray() },
      ...decoders,
    ], rootCertificates, options);
    print(result);
    console.log('\nratios (the median over rounds of the ratio within each round):');
    line(`ASN1toJS / forge fromDer + value walk: ${ratio(result, 'ASN1toJS', 'forge fromDer + value walk').toFixed(2)}` +
      ' (target ≤ 0.33)');
    line(`intoArray / ASN1toJS: ${ratio(result, 'ASN1Decoder intoArray', 'ASN1toJS').toFixed(2)} (target ≤ 1.1)`);
    for (const peer of ['asn1.js rfc5280 Certificate.decode', 'asn1js fromBER + value walk', '@lapo/asn1js decode']) {
      line(`ASN1toJS / ${peer}: ${ratio(result, 'ASN1toJS', peer).toFixed(3)}`);
    }
  },

  // The floor keeps a decoded tree of every certificate alive to rebuild
  // from, so it is timed apart from the peers.
  floor() {
    const { rootCertificates } = require('./corpus');
    const trees = rootCertificates.map((bytes) => asn1.ASN1toJS(bytes));
    const indices = trees.map((_, i) => i);
    const result = compare('decode: beside the allocation floor (an equal tree rebuilt from values already made)', [
      { name: 'ASN1toJS', fn: (i) => asn1.ASN1toJS(rootCertificates[i]) },
      { name: 'allocation floor', fn: (i) => rebuild(trees[i]) },
    ], indices, options);
    print(result);
    line(`ASN1toJS / allocation floor: ${ratio(result, 'ASN1toJS', 'allocation floor').toFixed(2)}`);
  },

  crl() {
    const { crl, kEntries } = require('./crl');
    const bytes = crl();
    const result = compare(`decode: a CRL of ${kEntries} entries (${bytes.length} bytes), µs per CRL`, [
      { name: 'ASN1toJS', fn: (b) => asn1.ASN1toJS(b) },
      { name: 'forge fromDer + value walk', fn: forgeWalk },
    ], [bytes], { ...options, rounds: quick ? 3 : 9, minMs: 0 });
    print(result);
    line(`ASN1toJS / forge fromDer + value walk: ${ratio(result, 'ASN1toJS', 'forge fromDer + value walk').toFixed(3)}` +
      ' (target ≤ 0.25)');
  },

  large() {
    const payload = Buffer.alloc(10 << 20, 7);
    const bytes = der(0x30, der(0x04, payload));
    const result = compare('decode: a SEQUENCE holding a 10 MiB OCTET STRING, µs per operation', [
      { name: 'ASN1toJS', fn: (b) => asn1.ASN1toJS(b) },
      { name: 'Buffer.from (one copy of the payload)', fn: () => Buffer.from(payload) },
    ], [bytes], { ...options, minMs: 100 });
    print(result);
    line(`ASN1toJS / Buffer.from: ${ratio(result, 'ASN1toJS', 'Buffer.from (one copy of the payload)').toFixed(2)}` +
      ' (target ≤ 1.5)');
  },

  // Cost per element and per level: flat when the cost is linear.
  scaling() {
    const rounds = { rounds: quick ? 3 : 7, warmupRounds: 1, minMs: 20 };
    console.log('\n## decode scaling: µs per element\n');
    console.log('| input | bytes | ASN1toJS µs | µs per element |');
    console.log('|---|---:|---:|---:|');
    const integer = (i) => der(0x02, Buffer.from([i & 0x7f]));
    const row = (name, bytes, units) => {
      const result = compare(name, [{ name: 'decode', fn: (b) => asn1.ASN1toJS(b) }], [bytes], rounds);
      const us = result.rows[0].median;
      console.log(`| ${name} | ${bytes.length} | ${us.toFixed(1)} | ${(us / units).toFixed(4)} |`);
    };
    for (const count of [1e4, 1e5, 1e6]) {
      row(`SEQUENCE of ${count} INTEGERs`, der(0x30, Buffer.concat(Array.from({ length: count }, (_, i) => integer(i)))),
        count);
    }
    for (const count of [1e4, 1e5, 1e6]) {
      const pair = (i) => der(0x30, Buffer.concat([der(0x06, Buffer.from([0x2a, 0x03, i & 0x7f])), integer(i)]));
      row(`SEQUENCE of ${count} SEQUENCE { OID, INTEGER }`,
        der(0x30, Buffer.concat(Array.from({ length: count }, (_, i) => pair(i)))), count);
    }
    for (const depth of [1, 16, 64, 256]) {
      let value = integer(1);
      for (let i = 1; i < depth; i++) value = der(0x30, value);
      // 1000 such values side by side, so that the per-call cost does not hide the per-level one.
      row(`1000 × SEQUENCEs ${depth} levels deep`, der(0x30, Buffer.concat(Array(1000).fill(value))), 1000 * depth);
    }
  },
};

// What each kind of value costs: a SEQUENCE of 1000 of them decoded, per
// element, beside the JavaScript that makes an equal value from constants.
phases.kinds = function kinds() {
  const rounds = { rounds: quick ? 3 : 9, warmupRounds: 1, minMs: 20 };
  const hex = (text) => Buffer.from(text, 'hex');
  const words = new BigUint64Array([0x7fffffffffffff01n, 0x23456789abcdef01n]);
  const cases = [
    ['NULL', '0500', () => null],
    ['BOOLEAN', '0101ff', () => true],
    ['INTEGER of 1 octet', '020105', () => BigInt(5)],
    ['INTEGER of 8 octets', '02087fffffffffffff01', () => words[0]],
    ['INTEGER of 16 octets', '02107fffffffffffff0123456789abcdef01', () => (words[0] << 64n) | words[1]],
    ['INTEGER of 16 octets, from hex', null, () => BigInt('0x7fffffffffffff0123456789abcdef01')],
    ['INTEGER of 32 octets', '02207fffffffffffff0123456789abcdef017fffffffffffff0123456789abcdef01',
      () => BigInt('0x7fffffffffffff0123456789abcdef017fffffffffffff0123456789abcdef01')],
    ['OBJECT IDENTIFIER, registered', '0603550403', () => ({ type: 'oid', oid: 'commonName' })],
    ['OBJECT IDENTIFIER, dotted', '06092a864886f70d01010b', () => ({ type: 'oid', oid: '1.2.840.113549.1.1.11' })],
    ['UTCTime', '170d3234303130323132303030305a', () => new Date(1704196800000)],
    ['PrintableString', '130b4578616d706c65204c7464', () => 'Example Ltd'],
    ['UTF8String', '0c0b4578616d706c65204c7464', () => ({ type: 'string', kind: 'utf8', value: 'Example Ltd' })],
    ['OCTET STRING of 20 octets', '0414' + '41'.repeat(20), () => Buffer.from(payload20)],
    ['BIT STRING of 20 octets', '031500' + '41'.repeat(20), () => ({ type: 'bitstring', value: Buffer.from(payload20) })],
    ['naming attribute', '310c300a06035504030c03616263', () => ({ type: 'set', name: { type: 'oid', oid: 'commonName' },
      value: { type: 'string', kind: 'utf8', value: 'abc' } })],
    ['implicit context tag', '800141', () => ({ type: 'context', kind: 'implicit', value: 0, contains: new ArrayBuffer(1) })],
  ];
  const payload20 = Buffer.alloc(20, 0x41);
  console.log('\n## decode: cost per value kind, ns per element of a SEQUENCE of 1000\n');
  console.log('| kind | ASN1toJS ns | the same value made in JavaScript, ns |');
  console.log('|---|---:|---:|');
  for (const [name, element, make] of cases) {
    const bytes = element && der(0x30, Buffer.concat(Array(1000).fill(hex(element))));
    const contenders = [{ name: 'made', fn: () => { const out = new Array(1000); for (let i = 0; i < 1000; i++) out[i] = make(); return out; } }];
    if (bytes) contenders.push({ name: 'ASN1toJS', fn: (b) => asn1.ASN1toJS(b) });
    const result = compare(name, contenders, [bytes], rounds);
    const ns = (row) => (row ? (row.median * 1000 / 1000).toFixed(0) : '–');
    console.log(`| ${name} | ${ns(result.rows[1])} | ${ns(result.rows[0])} |`);
  }
};

const phase = phases[process.argv[2]];
if (!phase) throw new Error(`usage: node bench/decode.js ${Object.keys(phases).join('|')} [--quick]`);
phase();
