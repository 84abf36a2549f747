'use strict';
// The declarations compiled by the installed TypeScript (strict, node16-style
// resolution): the usage files as CommonJS and as ES modules, each resolving
// the declarations of its own condition, the README's sample (kept as
// test/types/readme.mts), and a file checked without @types/node or the DOM
// library. Lines marked @ts-expect-error in the usage
// files must not compile, so tsc fails when one of them does.
const test = require('node:test');
const assert = require('node:assert');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { promisify } = require('node:util');

const root = path.join(__dirname, '..', '..');
const tsc = require.resolve('typescript/bin/tsc');
const types = (name) => path.join(root, 'test', 'types', name);

async function compile(project) {
  const { stdout } = await promisify(execFile)(process.execPath, [tsc, '-p', types(project), '--traceResolution'],
    { maxBuffer: 64 * 1024 * 1024 }).catch((error) => assert.fail(`${error.stdout}`.split('\n')
    .filter((line) => /error TS/.test(line)).join('\n') || error.message));
  return stdout;
}

// { 'usage.mts -> asn1-native': 'lib/index.d.mts', ... } for the package's own modules.
function resolutions(trace) {
  const found = {};
  const pattern = /Resolving module '(asn1-native[^']*)' from '([^']+)'\. =+\n[\s\S]*?Module name '\1' was successfully resolved to '([^']+)'/g;
  for (const [, name, from, to] of trace.matchAll(pattern)) {
    found[`${path.basename(from)} -> ${name}`] = path.relative(root, to).split(path.sep).join('/');
  }
  return found;
}

test('the usage files compile strictly, each module format against its own declarations', async () => {
  const trace = await compile('tsconfig.json');
  assert.deepStrictEqual(resolutions(trace), {
    'usage.ts -> asn1-native': 'lib/index.d.ts',
    'usage.ts -> asn1-native/errors': 'lib/errors.d.ts',
    'usage.mts -> asn1-native': 'lib/index.d.mts',
    'usage.mts -> asn1-native/errors': 'lib/errors.d.mts',
    'tlv.cts -> asn1-native/tlv': 'lib/tlv.d.ts',
    'tlv.mts -> asn1-native/tlv': 'lib/tlv.d.mts',
    'readme.mts -> asn1-native': 'lib/index.d.mts',
    'readme.mts -> asn1-native/errors': 'lib/errors.d.mts',
  });
});

test('the README\'s TypeScript sample is the file the type check compiles', () => {
  const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
  const samples = [...readme.matchAll(/^```ts\n([\s\S]*?)^```$/gm)].map((match) => match[1]);
  assert.deepStrictEqual(samples, [fs.readFileSync(types('readme.mts'), 'utf8')]);
});

test('the declarations compile without @types/node and without the DOM library', async () => {
  const trace = await compile('tsconfig.no-node.json');
  assert.doesNotMatch(trace, /@types\/node\/index\.d\.ts' was successfully resolved|Type reference directive 'node' was successfully/);
});
