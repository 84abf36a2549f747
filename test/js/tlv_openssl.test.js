'use strict';
// parseTLV against `openssl asn1parse` on material openssl makes: every row
// (offset, depth, header length, length, form, tag) agrees, end-of-contents
// rows included, and the nodes rebuild the input octet for octet.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const tls = require('node:tls');
const { parseTLV } = require('asn1-native/tlv');
const { walk, rebuild } = require('../support/tlv_tree.js');
const { hasOpenssl, opensslRows, makeMaterial } = require('../support/openssl_material.js');

// asn1parse's names of the universal tags this material holds.
const kUniversalNames = {
  0: 'EOC', 1: 'BOOLEAN', 2: 'INTEGER', 3: 'BIT STRING', 4: 'OCTET STRING', 5: 'NULL', 6: 'OBJECT',
  10: 'ENUMERATED', 12: 'UTF8STRING', 16: 'SEQUENCE', 17: 'SET', 18: 'NUMERICSTRING', 19: 'PRINTABLESTRING',
  20: 'T61STRING', 22: 'IA5STRING', 23: 'UTCTIME', 24: 'GENERALIZEDTIME', 26: 'VISIBLESTRING',
  28: 'UNIVERSALSTRING', 30: 'BMPSTRING',
};
const kClassNames = { application: 'appl', context: 'cont', private: 'priv' };

function tagName(node) {
  if (node.tagClass !== 'universal') return `${kClassNames[node.tagClass]} [ ${node.tag} ]`;
  return kUniversalNames[node.tag] ?? `universal tag ${node.tag} (not in this test's table)`;
}

// One asn1parse row per node, and one EOC row where an indefinite node's
// contents end, at its children's depth; offsets shifted by `base`.
function rows(root, base) {
  const out = [];
  const open = []; // [contents end, depth] of the open indefinite nodes
  const row = (offset, depth, hl, l, form, name) => `${base + offset}:d=${depth} hl=${hl} l=${l} ${form}: ${name}`;
  const closeUpTo = (offset) => {
    while (open.length > 0 && open[open.length - 1][0] <= offset) {
      const [end, depth] = open.pop();
      out.push(row(end, depth, 2, 0, 'prim', 'EOC'));
    }
  };
  walk(root, (node, depth) => {
    closeUpTo(node.offset);
    out.push(row(node.offset, depth, node.headerLength, node.indefinite ? 'inf' : node.length,
      node.constructed ? 'cons' : 'prim', tagName(node)));
    if (node.indefinite) open.push([node.offset + node.headerLength + node.length, depth + 1]);
  });
  closeUpTo(Infinity);
  return out;
}

test('openssl-made CMS, CSR, PKCS#12, PKCS#7, a CRL and a multi-valued RDN agree with asn1parse row by row', {
  skip: !hasOpenssl && 'openssl is not installed',
}, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-tlv-'));
  try {
    let indefinite = 0;
    for (const file of makeMaterial(dir)) {
      const input = fs.readFileSync(path.join(dir, file));
      const root = parseTLV(input);
      walk(root, (node) => { indefinite += node.indefinite ? 1 : 0; });
      assert.deepStrictEqual(rows(root, 0), opensslRows(file, dir), file);
      assert.deepStrictEqual(rebuild(root, input), input, file);
    }
    assert.ok(indefinite > 0, 'the streamed CMS holds indefinite lengths');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the root certificates agree with asn1parse row by row', {
  skip: !hasOpenssl && 'openssl is not installed',
}, () => {
  const certificates = tls.rootCertificates.map((pem) =>
    Buffer.from(pem.replace(/-----[A-Z ]+-----/g, '').replace(/\s+/g, ''), 'base64'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-tlv-'));
  try {
    // asn1parse reads one TLV after the other: all certificates in one file.
    fs.writeFileSync(path.join(dir, 'roots.der'), Buffer.concat(certificates));
    const ours = [];
    let base = 0;
    for (const der of certificates) {
      const root = parseTLV(der);
      assert.deepStrictEqual(rebuild(root, der), der);
      ours.push(...rows(root, base));
      base += der.length;
    }
    const theirs = opensslRows('roots.der', dir);
    assert.ok(certificates.length > 100 && theirs.length > 50 * certificates.length, `${theirs.length} rows`);
    assert.deepStrictEqual(ours, theirs);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
