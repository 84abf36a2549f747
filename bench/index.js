'use strict';
// `npm run bench`: this module against the pure-JavaScript ASN.1 libraries,
// in one process, interleaved round by round; µs per operation and ratios.
const asn1 = require('../lib');
const { compare, print, ratio } = require('./harness');
const { rootCertificates } = require('./corpus');
const { decoders, rebuild } = require('./peers');

const quick = process.argv.includes('--quick');
const options = quick ? { rounds: 5, warmupRounds: 1, minMs: 20 } : { rounds: 15, warmupRounds: 3, minMs: 40 };

function decodeSection() {
  const trees = rootCertificates.map((der) => asn1.ASN1toJS(der));
  let next = 0;
  const contenders = [
    { name: 'ASN1toJS', fn: (der) => asn1.ASN1toJS(der) },
    { name: 'ASN1Decoder intoArray', fn: (der) => new asn1.ASN1Decoder(der).intoArray() },
    ...decoders,
    // Indexed by call order: the floor rebuilds the tree of each certificate in turn.
    { name: 'allocation floor', fn: () => rebuild(trees[next++ % trees.length]) },
  ];
  const result = compare(`decode: ${rootCertificates.length} root certificates, µs per certificate`,
    contenders, rootCertificates, options);
  print(result);
  console.log('\nratios (how many times faster ASN1toJS is; the median over rounds of the ratio within each round):');
  for (const peer of ['forge fromDer + value walk', 'asn1.js rfc5280 Certificate.decode',
    'asn1js fromBER + value walk', '@lapo/asn1js decode']) {
    console.log(`- vs ${peer}: ${ratio(result, peer, 'ASN1toJS').toFixed(2)}×`);
  }
  console.log(`- ASN1toJS / allocation floor: ${ratio(result, 'ASN1toJS', 'allocation floor').toFixed(2)}`);
}

// In a process of its own, so that the decoded trees of this one do not
// weigh on the collector while the encoders run.
function encodeSection() {
  const args = [require.resolve('./encode'), ...(quick ? ['--quick'] : [])];
  const run = require('node:child_process').spawnSync(process.execPath, args, { stdio: 'inherit' });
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

decodeSection();
encodeSection();
scalingSection();
