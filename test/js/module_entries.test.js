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

test('the exports map gives import and require each its own declarations, and every target exists', () => {
  assert.deepStrictEqual(pkg.exports['.'], {
    import: { types: './lib/index.d.mts', default: './lib/index.mjs' },
    require: { types: `./${pkg.types}`, default: `./${pkg.main}` },
  });
  const targets = Object.values(pkg.exports).flatMap((entry) =>
    typeof entry === 'string' ? [entry] : Object.values(entry).flatMap(Object.values));
  for (const target of [...targets, pkg.types, pkg.main, ...Object.values(pkg.bin)]) {
    assert.ok(fs.existsSync(path.join(root, target)), target);
  }
});

test('asn1-native/errors tells the module\'s errors apart, by require and by import', async () => {
  const errors = require('asn1-native/errors');
  assert.strictEqual((await import('asn1-native/errors')).isASN1Error, errors.isASN1Error);
  const thrown = (call) => { try { call(); } catch (error) { return error; } return assert.fail('no throw'); };
  const rows = [
    [thrown(() => asn1.ASN1toJS('0c01ff')), true],
    [thrown(() => asn1.StringToBigInt('')), true],
    [thrown(() => asn1.JStoASN1(undefined)), true],
    [thrown(() => Buffer.alloc(-1)), false],
    [new Error('plain'), false],
    [{ code: 'GenericFailure', message: 'not an Error' }, false],
    [null, false],
  ];
  for (const [error, expected] of rows) assert.strictEqual(errors.isASN1Error(error), expected, String(error?.message));
  // One list of codes: the declarations' union and the native status names (but Ok) with Unknown.
  const declarations = fs.readFileSync(path.join(root, 'lib', 'index.d.ts'), 'utf8');
  const union = /export type ASN1ErrorCode =([^;]*);/.exec(declarations)[1];
  const native = fs.readFileSync(path.join(root, 'src', 'core', 'error.hpp'), 'utf8');
  const statusNames = /kStatusNames = \{([^}]*)\}/.exec(native)[1];
  const quoted = (text, quote) => [...text.matchAll(new RegExp(`${quote}(\\w+)${quote}`, 'g'))].map((match) => match[1]);
  assert.deepStrictEqual(errors.ASN1ErrorCodes, quoted(union, "'"));
  assert.deepStrictEqual(errors.ASN1ErrorCodes, [...quoted(statusNames, '"').slice(1), 'Unknown']);
});

test('the declarations export every function and class of the module, and nothing else by value', () => {
  const declarations = fs.readFileSync(path.join(root, pkg.types), 'utf8');
  const declared = [...declarations.matchAll(/^export (?:function|class) (\w+)/gm)].map((match) => match[1]);
  assert.deepStrictEqual([...new Set(declared)].sort(), Object.keys(asn1).sort());
});
