'use strict';
// The package's entries: require and import through the exports map give the
// same module, and the declarations name every export.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..', '..');
const pkg = require('../../package.json');
const asn1 = require('../../lib');

test('require of the package name is the CommonJS entry', () => {
  assert.strictEqual(require.resolve('asn1-native'), path.join(root, 'lib', 'index.js'));
  assert.strictEqual(require('asn1-native'), asn1);
});

test('import gives the same functions and classes as named exports, and the module as default', async () => {
  const esm = await import('asn1-native');
  assert.deepStrictEqual(Object.keys(esm).filter((key) => key !== 'default').sort(), Object.keys(asn1).sort());
  for (const key of Object.keys(asn1)) assert.strictEqual(esm[key], asn1[key], key);
  assert.strictEqual(esm.default, asn1);
});

test('the exports map names types, import and require, and every target exists', () => {
  const entry = pkg.exports['.'];
  assert.deepStrictEqual(Object.keys(entry), ['types', 'import', 'require']);
  assert.strictEqual(entry.types, `./${pkg.types}`);
  for (const target of [...Object.values(entry), pkg.types, pkg.main, ...Object.values(pkg.bin)]) {
    assert.ok(fs.existsSync(path.join(root, target)), target);
  }
});

test('the declarations export every function and class of the module, and nothing else by value', () => {
  const declarations = fs.readFileSync(path.join(root, pkg.types), 'utf8');
  const declared = [...declarations.matchAll(/^export (?:function|class) (\w+)/gm)].map((match) => match[1]);
  assert.deepStrictEqual([...new Set(declared)].sort(), Object.keys(asn1).sort());
});
