'use strict';
// Hostile input, one table: each row builds its input, runs one export on it
// and gives either a small summary of the result or the thrown error. Every
// row runs in the main thread and in a worker thread (a smaller stack), which
// loads this same file and runs the table there.
const { isMainThread, parentPort, workerData, Worker } = require('node:worker_threads');
const path = require('node:path');
const asn1 = require(path.join(__dirname, '..', '..', 'lib'));

const { ASN1toJS, ASN1Decoder, JStoASN1 } = asn1;

const kMalformed = { code: 'GenericFailure', message: 'The provided ASN1 data is malformed and cannot be decoded' };
const kTooDeep = { code: 'GenericFailure', message: 'InvalidArg, Nesting deeper than 256 levels' };
const kDepth = 100000;
const kMiB16 = 16 * 1024 * 1024;

const hex = (text) => Buffer.from(text.replace(/ /g, ''), 'hex');

function header(tag, length) {
  if (length < 0x80) return [tag, length];
  const octets = [];
  for (let n = length; n > 0; n = Math.floor(n / 256)) octets.unshift(n % 256);
  return [tag, 0x80 | octets.length, ...octets];
}
const tlv = (tag, contents) => Buffer.concat([Buffer.from(header(tag, contents.length)), contents]);

// `cycle` repeated `depth` times around `inner` with definite lengths, built
// inside out in linear time.
function nestDefinite(cycle, depth, inner) {
  const headers = [];
  let length = inner.length;
  for (let level = 0; level < depth; level++) {
    for (let t = cycle.length - 1; t >= 0; t--) {
      const h = header(cycle[t], length);
      headers.push(h);
      length += h.length;
    }
  }
  return Buffer.concat([Buffer.from(headers.reverse().flat()), inner]);
}
const nestIndefinite = (tag, depth, inner) =>
  Buffer.concat([Buffer.alloc(2 * depth, Buffer.from([tag, 0x80])), inner, Buffer.alloc(2 * depth)]);
function nestJs(depth, wrap, inner) {
  let value = inner;
  for (let i = 0; i < depth; i++) value = wrap(value);
  return value;
}
const inStruct = (value) => ({ type: 'struct', contains: { a: value } });
const inContext = (value) => ({ type: 'context', kind: 'explicit', value: 2, contains: value });

// Walks `depth` levels into a decoded value and returns what lies there.
function descend(value, depth, step) {
  for (let i = 0; i < depth; i++) value = step(value);
  return value;
}

const decode = (bytes) => ASN1toJS(bytes);
const intoArray = (bytes) => new ASN1Decoder(bytes).intoArray();
const intoBuffer = (bytes) => new ASN1Decoder(bytes).intoBuffer();
const intoOid = (bytes) => new ASN1Decoder(bytes).intoOid();
const intoContextTag = (bytes) => new ASN1Decoder(bytes).intoContextTag();
const toBER = (value) => Buffer.from(JStoASN1(value).toBER());
const bufferSummary = (buffer) => ({ length: buffer.length, first: buffer[0], last: buffer[buffer.length - 1] });

const kOidOf500Arcs = Buffer.concat([hex('06 82 01 F5 2A'), Buffer.alloc(500, 0x01)]);
const kSubidentifierOf400Octets = Buffer.concat([hex('06 82 01 92 2A'), Buffer.alloc(400, 0x81), hex('01')]);
const kMillionNulls = tlv(0x30, Buffer.alloc(2e6, hex('0500')));
const kOctets16MiB = tlv(0x04, Buffer.alloc(kMiB16, 0xab));

// [label, input (built on demand), run, expected: a summary or an error]
const kRows = [
  // Declared lengths far beyond the input.
  ['SEQUENCE declaring 4 GiB reads as an empty SEQUENCE', () => hex('30 84 FF FF FF FF'), decode, []],
  ['OCTET STRING declaring 4 GiB', () => hex('04 84 FF FF FF FF 00 00'), decode, kMalformed],
  ['OCTET STRING declaring 4 GiB, intoBuffer', () => hex('04 84 FF FF FF FF 00 00'), intoBuffer, kMalformed],
  ['element declaring 4 GiB inside a SEQUENCE', () => hex('30 06 04 84 FF FF FF FF'), intoArray, []],
  ['explicit tag declaring 4 GiB', () => hex('A0 84 FF FF FF FF 02 01'), decode, kMalformed],
  // Long-form lengths of 9 or more octets: leading zeros are accepted, a
  // value past 64 bits is not.
  ['9 length octets, leading zeros', () => hex('04 89 00 00 00 00 00 00 00 00 01 41'), decode, hex('41')],
  ['126 length octets, leading zeros', () => Buffer.concat([hex('04 FE'), Buffer.alloc(125), hex('01 41')]), decode,
    hex('41')],
  ['9 length octets past 64 bits', () => hex('04 89 01 00 00 00 00 00 00 00 01 41'), decode, kMalformed],
  ['length octet FF (reserved)', () => hex('04 FF 41'), decode, kMalformed],
  // Indefinite lengths.
  ['indefinite length in a primitive OCTET STRING', () => hex('04 80 41 00 00'), decode, kMalformed],
  ['indefinite length in a primitive INTEGER', () => hex('02 80 05 00 00'), decode, kMalformed],
  ['indefinite length in a primitive context tag', () => hex('80 80 05 00 00'), decode, kMalformed],
  ['unterminated indefinite SEQUENCE reads as empty', () => hex('30 80 02 01 05'), decode, []],
  ['unterminated indefinite explicit tag', () => hex('A0 80 02 01 05'), decode, kMalformed],
  ['unterminated indefinite explicit tag, intoContextTag', () => hex('A0 80 02 01 05'), intoContextTag, kMalformed],
  ['unterminated constructed OCTET STRING', () => hex('24 80 04 01 41'), decode, kMalformed],
  ['a million unterminated indefinite levels', () => Buffer.alloc(2e6, hex('30 80')), decode, kMalformed],
  // High-tag-number forms that never end.
  ['universal high tag without a last octet', () => Buffer.concat([hex('1F'), Buffer.alloc(100000, 0xff)]), decode,
    kMalformed],
  ['context high tag without a last octet', () => Buffer.concat([hex('BF'), Buffer.alloc(100000, 0x81)]), decode,
    kMalformed],
  ['high tag past 32 bits', () => hex('BF 90 80 80 80 00 00'), decode, kMalformed],
  ['endless high tag inside a SEQUENCE', () => hex('30 05 1F FF FF FF FF'), intoArray, []],
  // OID subidentifiers.
  ['OID subidentifier of 400 octets', () => kSubidentifierOf400Octets, decode, kMalformed],
  ['OID subidentifier of 400 octets, intoOid', () => kSubidentifierOf400Octets, intoOid, kMalformed],
  ['OID subidentifier padded with 80 octets', () => Buffer.concat([hex('06 82 01 2D 2A'), Buffer.alloc(300, 0x80), hex('01')]),
    decode, kMalformed],
  ['OID subidentifier cut short', () => hex('06 03 2A 86 F7'), decode, kMalformed],
  ['OID of 500 arcs', () => kOidOf500Arcs, (bytes) => decode(bytes).oid, `1.2${'.1'.repeat(500)}`],
  // Large inputs give whole results.
  ['SEQUENCE of a million NULLs', () => kMillionNulls, (bytes) => {
    const items = decode(bytes);
    return { length: items.length, allNull: items.every((item) => item === null) };
  }, { length: 1e6, allNull: true }],
  ['SEQUENCE of a million NULLs, intoArray', () => kMillionNulls, (bytes) => intoArray(bytes).length, 1e6],
  ['a million-element array encodes', () => new Array(1e6).fill(null), (value) => bufferSummary(toBER(value)),
    { length: 2e6 + 5, first: 0x30, last: 0x00 }],
  ['16 MiB OCTET STRING', () => kOctets16MiB, (bytes) => bufferSummary(decode(bytes)),
    { length: kMiB16, first: 0xab, last: 0xab }],
  ['16 MiB OCTET STRING, intoBuffer', () => kOctets16MiB, (bytes) => bufferSummary(intoBuffer(bytes)),
    { length: kMiB16, first: 0xab, last: 0xab }],
  ['16 MiB Buffer encodes', () => Buffer.alloc(kMiB16, 0xcd), (value) => bufferSummary(toBER(value)),
    { length: kMiB16 + 6, first: 0x04, last: 0xcd }],
  // Nesting of 100,000 levels in every recursive form.
  ['100,000 nested SEQUENCEs', () => nestDefinite([0x30], kDepth, hex('0500')), decode, kMalformed],
  ['100,000 nested SEQUENCEs, intoArray', () => nestDefinite([0x30], kDepth, hex('0500')), intoArray, kMalformed],
  ['100,000 nested explicit tags', () => nestDefinite([0xa0], kDepth, hex('0500')), decode, kMalformed],
  ['100,000 nested explicit tags, intoContextTag', () => nestDefinite([0xa0], kDepth, hex('0500')), intoContextTag,
    kMalformed],
  ['100,000 nested indefinite SEQUENCEs', () => nestIndefinite(0x30, kDepth, hex('0500')), decode, kMalformed],
  ['100,000 nested indefinite explicit tags', () => nestIndefinite(0xa1, kDepth, hex('0500')), decode, kMalformed],
  ['100,000 nested constructed OCTET STRING segments, intoBuffer', () => nestDefinite([0x24], kDepth, hex('040141')),
    intoBuffer, kMalformed],
  // A rejected empty SET lets the object CHOICE read the struct that follows.
  ['100,000 nested struct elements', () => Buffer.concat([hex('31 00'), nestDefinite([0x30, 0xa9], kDepth / 2, hex('0500'))]),
    (bytes) => decode(tlv(0xa0, bytes)), kMalformed],
  ['100,000 nested arrays from JS', () => nestJs(kDepth, (value) => [value], 1), JStoASN1, kTooDeep],
  ['100,000 nested structs from JS', () => nestJs(kDepth, inStruct, 1), JStoASN1, kTooDeep],
  ['100,000 nested context objects from JS', () => nestJs(kDepth, inContext, 1), JStoASN1, kTooDeep],
  // The deepest nesting the encoder writes, the decoder reads back.
  ['256 context objects round trip', () => nestJs(256, inContext, 1),
    (value) => descend(ASN1toJS(toBER(value)), 256, (node) => node.contains), 1n],
  ['256 structs round trip', () => nestJs(256, inStruct, 1),
    (value) => descend(ASN1toJS(toBER(value)), 256, (node) => node[0]), 1n],
];

// The summary of a run, or its error; an error that is no Error instance is
// itself a finding and shows as such.
function outcome(row) {
  const [, input, run] = row;
  try {
    return { value: run(input()) };
  } catch (error) {
    if (!(error instanceof Error)) return { value: `threw a non-Error: ${String(error)}` };
    return { error: { code: error.code, message: error.message } };
  }
}

function expected(row) {
  const wanted = row[3];
  return wanted === kMalformed || wanted === kTooDeep ? { error: wanted } : { value: wanted };
}

if (!isMainThread && workerData && workerData.hostileRows) {
  parentPort.postMessage(kRows.map(outcome));
} else {
  const test = require('node:test');
  const assert = require('node:assert');

  // Worker results cross a structured clone: Buffers arrive as Uint8Arrays.
  const comparable = (result) =>
    result.value instanceof Uint8Array ? { value: Buffer.from(result.value) } : result;

  test('hostile input in the main thread', () => {
    for (const row of kRows) assert.deepStrictEqual(comparable(outcome(row)), expected(row), row[0]);
  });

  test('hostile input in a worker thread', async () => {
    // Under ASan (the sanitizer run preloads it) native frames grow several
    // times over: 256 struct levels need about 8 MiB there, 0.5 MiB in a
    // normal build, so only the sanitized worker gets more than the default 4.
    const sanitized = /libasan/.test(process.env.LD_PRELOAD || '');
    const worker = new Worker(__filename, {
      workerData: { hostileRows: true },
      resourceLimits: sanitized ? { stackSizeMb: 16 } : {},
    });
    const results = await new Promise((resolve, reject) => {
      worker.once('message', resolve);
      worker.once('error', reject);
    });
    await worker.terminate();
    assert.strictEqual(results.length, kRows.length);
    kRows.forEach((row, i) => assert.deepStrictEqual(comparable(results[i]), expected(row), row[0]));
  });
}
