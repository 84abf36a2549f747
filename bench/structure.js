'use strict';
// The structure view alone, in its own process: parseTLV against the
// JavaScript trees of tags, lengths and offsets, over the root certificates.
// `node bench/structure.js [--quick]`.
const forge = require('node-forge');
const { ASN1: LapoASN1 } = require('@lapo/asn1js');
const { parseTLV } = require('../lib/tlv.js');
const { compare, print, ratio } = require('./harness');
const { rootCertificates } = require('./corpus');

const quick = process.argv.includes('--quick');
const options = quick ? { rounds: 5, warmupRounds: 1, minMs: 20 } : { rounds: 15, warmupRounds: 3, minMs: 40 };

// forge reads binary strings: they are made once, outside the timing.
const binary = rootCertificates.map((der) => der.toString('binary'));
const indices = rootCertificates.map((_, i) => i);

// forge's default options also try to read every BIT STRING as nested
// ASN.1; with decodeBitStrings off it reads the structure alone, as parseTLV does.
const kForgeStructure = 'forge fromDer (binary string, decodeBitStrings off)';
const kForgeDefault = 'forge fromDer (binary string, default options)';
const kLapo = '@lapo/asn1js ASN1.decode';
const result = compare(`structure: ${rootCertificates.length} root certificates, µs per certificate`, [
  { name: 'parseTLV', fn: (i) => parseTLV(rootCertificates[i]) },
  { name: kForgeStructure,
    fn: (i) => forge.asn1.fromDer(forge.util.createBuffer(binary[i]), { decodeBitStrings: false }) },
  { name: kForgeDefault, fn: (i) => forge.asn1.fromDer(forge.util.createBuffer(binary[i])) },
  { name: kLapo, fn: (i) => LapoASN1.decode(rootCertificates[i]) },
], indices, options);
print(result);
console.log('\nratios (how many times faster parseTLV is; the median over rounds of the ratio within each round):');
for (const peer of [kForgeStructure, kForgeDefault, kLapo]) {
  console.log(`- vs ${peer}: ${ratio(result, peer, 'parseTLV').toFixed(2)}×`);
}
