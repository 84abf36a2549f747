'use strict';
// The README's samples run as written: every js block prints what its
// "// → " comments say, and the shell blocks of the command line and the
// examples succeed in an empty folder (npx replaced by this checkout's bin).
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const missingCommand = require('../support/missing_command.js');

const root = path.join(__dirname, '..', '..');
const readme = fs.readFileSync(path.join(root, 'README.md'), 'utf8');
const blocks = (language) => [...readme.matchAll(new RegExp(`^\`\`\`${language}\\n([\\s\\S]*?)^\`\`\`$`, 'gm'))]
  .map((match) => match[1]);

test('the README has js samples with stated results', () => {
  assert.ok(blocks('js').length >= 5);
});

for (const [index, code] of blocks('js').entries()) {
  const expected = [...code.matchAll(/\/\/ → (.*)$/gm)].map((match) => match[1]);
  test(`js sample ${index + 1} prints what it states: ${expected[0]}`, () => {
    // Run from the package folder, where require('asn1-native') names the package itself.
    const output = execFileSync(process.execPath, ['-e', code], { cwd: root, encoding: 'utf8' });
    assert.deepStrictEqual(output.split('\n').slice(0, -1), expected);
  });
}

test('the shell samples of the command line and the examples run in an empty folder', {
  skip: missingCommand('bash', 'openssl'),
}, () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'asn1-native-readme-'));
  try {
    const samples = blocks('sh').filter((block) => /npx asn1-native|node examples\//.test(block));
    assert.strictEqual(samples.length, 2);
    const script = samples.join('\n')
      .replace(/npx asn1-native/g, `"${process.execPath}" "${path.join(root, 'bin', 'asn1-native.js')}"`)
      .replace(/node examples\//g, `"${process.execPath}" "${path.join(root, 'examples')}/`)
      .replace(/(examples\/[\w-]+\.js)/g, '$1"');
    const output = execFileSync('bash', ['-euo', 'pipefail', '-c', script], { cwd: dir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    const [, base64] = /The last command prints `([^`]+)`/.exec(readme);
    assert.ok(output.includes(`\n${base64}\n`), 'the encode sample prints what the README states');
    assert.match(output, /Signature Algorithm: ED25519/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
