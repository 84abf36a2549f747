'use strict';
// Hostile input: nesting far past the depth limit fails with MalformedData
// in the main thread and in a worker (smaller stack); huge declared lengths
// fail at once.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { ASN1toJS, ASN1Decoder } = require('../../lib');

const kDepth = 100000;

// Header octets of a definite-length TLV.
function header(tag, length) {
  if (length < 0x80) return [tag, length];
  const octets = [];
  for (let n = length; n > 0; n = Math.floor(n / 256)) octets.unshift(n % 256);
  return [tag, 0x80 | octets.length, ...octets];
}

// `tags` repeated `depth` times around `inner`, with definite lengths,
// built from the inside out in linear time.
function nestDefinite(tags, depth, inner) {
  const headers = [];
  let length = inner.length;
  for (let level = 0; level < depth; level++) {
    for (let t = tags.length - 1; t >= 0; t--) {
      const h = header(tags[t], length);
      headers.push(h);
      length += h.length;
    }
  }
  return Buffer.concat([Buffer.from(headers.reverse().flat()), inner]);
}

function nestIndefinite(tag, depth, inner) {
  return Buffer.concat([Buffer.alloc(2 * depth, Buffer.from([tag, 0x80])), inner, Buffer.alloc(2 * depth)]);
}

const kNull = Buffer.from([0x05, 0x00]);
// Each payload nests far past the limit; intoArray and intoContextTag see
// it as the one element of a SEQUENCE or the inner value of an explicit tag.
function payloads() {
  return {
    'SEQUENCEs': nestDefinite([0x30], kDepth, kNull),
    'explicit context tags': nestDefinite([0xa0], kDepth, kNull),
    'indefinite SEQUENCEs': nestIndefinite(0x30, kDepth, kNull),
    'indefinite context tags': nestIndefinite(0xa1, kDepth, kNull),
    // A rejected empty SET lets the CHOICE read the struct that follows it.
    'struct elements': Buffer.concat([Buffer.from([0x31, 0x00]), nestDefinite([0x30, 0xa9], kDepth / 2, kNull)]),
  };
}

function outcomes(asn1, cases) {
  const wrap = (tag, bytes) => Buffer.concat([Buffer.from(header(tag, bytes.length)), bytes]);
  const result = {};
  for (const [name, bytes] of Object.entries(cases)) {
    const runs = {
      ASN1toJS: () => asn1.ASN1toJS(bytes),
      intoArray: () => new asn1.ASN1Decoder(wrap(0x30, bytes)).intoArray(),
      intoContextTag: () => new asn1.ASN1Decoder(wrap(0xa0, bytes)).intoContextTag(),
    };
    for (const [how, run] of Object.entries(runs)) {
      try {
        run();
        result[`${name} via ${how}`] = 'returned';
      } catch (error) {
        result[`${name} via ${how}`] = `${error.code}: ${error.message}`;
      }
    }
  }
  return result;
}

const kMalformed = 'GenericFailure: The provided ASN1 data is malformed and cannot be decoded';

function expectAllMalformed(result) {
  const keys = Object.keys(result);
  assert.strictEqual(keys.length, 15);
  for (const key of keys) assert.strictEqual(result[key], kMalformed, key);
}

test('nesting past the limit fails in the main thread', () => {
  expectAllMalformed(outcomes({ ASN1toJS, ASN1Decoder }, payloads()));
});

test('nesting past the limit fails in a worker thread', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const asn1 = require(workerData.lib);
    const outcomes = ${outcomes.toString()};
    const header = ${header.toString()};
    const cases = Object.fromEntries(Object.entries(workerData.cases).map(([k, v]) => [k, Buffer.from(v)]));
    parentPort.postMessage(outcomes(asn1, cases));`;
  // Under ASan (the sanitizer run preloads it) native frames grow several
  // times over, so only the sanitized worker gets more than the default 4 MiB.
  const sanitized = /libasan/.test(process.env.LD_PRELOAD || '');
  const worker = new Worker(source, {
    eval: true,
    workerData: { lib: path.join(__dirname, '..', '..', 'lib'), cases: payloads() },
    resourceLimits: sanitized ? { stackSizeMb: 16 } : {},
  });
  const result = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  expectAllMalformed(result);
});

test('nesting just inside the limit still decodes', () => {
  const deep = nestDefinite([0x30], 100, kNull);
  let value = ASN1toJS(deep);
  let depth = 0;
  while (Array.isArray(value)) {
    value = value[0];
    depth++;
  }
  assert.strictEqual(depth, 100);
  assert.strictEqual(value, null);
});

// A level is one constructed TLV, whatever the innermost value is: 256 of
// them may enclose any value, 257 enclose none.
test('the depth limit counts constructed TLVs alike around every innermost value', () => {
  const inners = { 'empty SEQUENCE': '3000', 'implicit tag': '8000', 'implicit tag with contents': '820141',
    'INTEGER': '020101', 'NULL': '0500', 'OCTET STRING': '0400', 'OBJECT IDENTIFIER': '06032a0304',
    'naming attribute': '310a300806035504030c0161', 'unknown tag': '9f6400' };
  const runs = {
    ASN1toJS: (bytes) => ASN1toJS(bytes),
    intoArray: (bytes) => new ASN1Decoder(bytes).intoArray(),
  };
  for (const [name, inner] of Object.entries(inners)) {
    for (const tag of [0x30, 0xa0]) {
      for (const [runName, run] of Object.entries(runs)) {
        if (runName === 'intoArray' && tag !== 0x30) continue;
        const label = `${name} inside ${tag.toString(16)} × `;
        const inside = nestDefinite([tag], 256, Buffer.from(inner, 'hex'));
        assert.doesNotThrow(() => run(inside), `${label}256, ${runName}`);
        assert.throws(() => run(nestDefinite([tag], 1, inside)), { message: kMalformed.slice('GenericFailure: '.length) },
          `${label}257, ${runName}`);
      }
    }
  }
});

test('a declared length of 4 GiB on a short input fails at once', () => {
  const bytes = Buffer.from([0x04, 0x84, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00]);
  assert.throws(() => ASN1toJS(bytes), { code: 'GenericFailure', message: kMalformed.slice('GenericFailure: '.length) });
  assert.deepStrictEqual(new ASN1Decoder(Buffer.concat([Buffer.from([0x30, 0x0a]), bytes])).intoArray(), []);
});
