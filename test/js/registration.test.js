'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const asn1 = require('../../lib');

const kFunctions = ['ASN1toJS', 'JStoASN1', 'BufferToBigInt', 'StringToBigInt', 'ASN1BigIntToBuffer',
  'ASN1IntegerToBigInt'];
const kClasses = ['ASN1Decoder', 'ASN1Encoder', 'Asn1Iterator', 'ASN1Iterator'];

test('exports the functions in their fixed order, then the classes', () => {
  assert.deepStrictEqual(Object.keys(asn1), [...kFunctions, ...kClasses]);
  for (const name of kFunctions) assert.strictEqual(asn1[name].name, name);
});

test('instance methods are writable, enumerable and configurable; statics are fixed', () => {
  const len = Object.getOwnPropertyDescriptor(asn1.Asn1Iterator.prototype, 'len');
  assert.deepStrictEqual({ ...len, value: undefined },
    { value: undefined, writable: true, enumerable: true, configurable: true });
  assert.strictEqual(len.value.name, 'len');
  assert.deepStrictEqual(Object.getOwnPropertyNames(asn1.ASN1Iterator.prototype), ['constructor']);
  assert.ok(!Object.hasOwn(asn1.ASN1Iterator.prototype, 'len'));
});

test('the iterator classes cannot be constructed', () => {
  for (const cls of [asn1.Asn1Iterator, asn1.ASN1Iterator]) {
    assert.throws(() => new cls(), (error) =>
      error.message === 'Class contains no `constructor`, can not new it!' && error.code === undefined);
  }
});

test('a method refuses a receiver that is not its own class', () => {
  for (const receiver of [{}, undefined, Object.create(asn1.Asn1Iterator.prototype)]) {
    assert.throws(() => asn1.Asn1Iterator.prototype.len.call(receiver), {
      code: 'InvalidArg',
      message: 'Failed to unwrap exclusive reference of `ASN1Iterator` type from napi value',
    });
  }
});

test('worker threads get their own working exports', async () => {
  const script = `
    const { parentPort } = require('node:worker_threads');
    const asn1 = require(${JSON.stringify(path.join(__dirname, '..', '..', 'lib'))});
    parentPort.postMessage(String(asn1.StringToBigInt('-1_000')));`;
  const results = await Promise.all([1, 2, 3].map(() => new Promise((resolve, reject) => {
    const worker = new Worker(script, { eval: true });
    worker.once('message', resolve);
    worker.once('error', reject);
  })));
  assert.deepStrictEqual(results, ['-1000', '-1000', '-1000']);
  assert.strictEqual(asn1.StringToBigInt('-1_000'), -1000n);
});
