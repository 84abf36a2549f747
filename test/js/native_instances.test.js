'use strict';
// Instances that the module makes itself (JStoASN1, the ASN1Decoder
// factories) against those that `new` makes: nothing tells them apart.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const util = require('node:util');
const v8 = require('node:v8');
const { spawnSync } = require('node:child_process');
const { JStoASN1, ASN1Encoder, ASN1Decoder } = require('../../lib');

const kMakers = [
  { name: 'ASN1Encoder', cls: ASN1Encoder, natively: () => JStoASN1(null), constructed: () => new ASN1Encoder(null) },
  { name: 'ASN1Decoder', cls: ASN1Decoder, natively: () => ASN1Decoder.fromHex('0500'),
    constructed: () => new ASN1Decoder(Buffer.from('0500', 'hex')) },
];

// What user code can see of an instance, as text.
function looks(instance) {
  const seen = [Object.getPrototypeOf(instance).constructor.name, Reflect.ownKeys(instance).length,
    Object.isExtensible(instance), util.inspect(instance, { showHidden: true }),
    util.inspect(structuredClone(instance)), util.inspect(v8.deserialize(v8.serialize(instance)))];
  const frozen = Object.freeze(Object.defineProperty(instance, 'y', { value: 1 }));
  for (const misuse of [() => { 'use strict'; frozen.y = 2; }, () => Map.prototype.get.call(frozen)]) {
    try {
      misuse();
    } catch (error) {
      seen.push(error.message);
    }
  }
  return seen;
}

test('instances made natively look like those made by new', () => {
  for (const { name, cls, natively, constructed } of kMakers) {
    const made = natively();
    assert.ok(made instanceof cls, name);
    assert.strictEqual(Object.getPrototypeOf(made), cls.prototype, name);
    assert.deepStrictEqual(looks(made), looks(constructed()), name);
  }
});

test('both ways keep the prototype of the first instance when the class gets another', () => {
  const lib = JSON.stringify(path.join(__dirname, '..', '..', 'lib'));
  // In a fresh process each way in turn comes first; the prototype is replaced
  // before the first instance, then again after it.
  for (const { name } of kMakers) {
    for (const first of ['natively', 'constructed']) {
      const script = `
        const { JStoASN1, ASN1Encoder, ASN1Decoder } = require(${lib});
        const makers = {
          ASN1Encoder: { natively: () => JStoASN1(null), constructed: () => new ASN1Encoder(null) },
          ASN1Decoder: { natively: () => ASN1Decoder.fromHex('0500'),
            constructed: () => new ASN1Decoder(Buffer.from('0500', 'hex')) },
        }[${JSON.stringify(name)}];
        const cls = { ASN1Encoder, ASN1Decoder }[${JSON.stringify(name)}];
        const before = {};
        cls.prototype = before;
        const order = ${JSON.stringify(first)} === 'natively' ? ['natively', 'constructed'] : ['constructed', 'natively'];
        const seen = order.map((way) => Object.getPrototypeOf(makers[way]()) === before);
        cls.prototype = {};
        seen.push(...order.map((way) => Object.getPrototypeOf(makers[way]()) === before));
        process.stdout.write(JSON.stringify(seen));`;
      const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
      assert.strictEqual(run.status, 0, run.stderr);
      assert.deepStrictEqual(JSON.parse(run.stdout), [true, true, true, true], `${name}, ${first} first`);
    }
  }
});
