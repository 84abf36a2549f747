'use strict';
// asn1-native/tlv: parseTLV reads one BER TLV into a lossless tree, or throws
// an Error naming the fault and its offset; nesting is bounded in the main
// thread and in a worker.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { parseTLV } = require('asn1-native/tlv');
const { walk, rebuild } = require('../support/tlv_tree.js');

const kClassLetter = { universal: 'u', application: 'a', context: 'c', private: 'p' };

// A tree on one line: class letter and tag, c for constructed, i for the
// indefinite form, @offset+headerLength+length, children in parentheses.
function render(node) {
  const head = `${kClassLetter[node.tagClass]}${node.tag}${node.constructed ? 'c' : ''}${node.indefinite ? 'i' : ''}` +
    `@${node.offset}+${node.headerLength}+${node.length}`;
  return node.constructed ? `${head}(${node.children.map(render).join(' ')})` : head;
}

const kTrees = [
  ['020105', 'u2@0+2+1'],
  ['3006020101020102', 'u16c@0+2+6(u2@2+2+1 u2@5+2+1)'],
  // An explicit context tag keeps every inner TLV.
  ['a006020101020102', 'c0c@0+2+6(u2@2+2+1 u2@5+2+1)'],
  // Application and private classes, high tag numbers up to 32 bits.
  ['6103020100', 'a1c@0+2+3(u2@2+2+1)'],
  ['df8f7f00', 'p2047@0+4+0'],
  ['3f8fffffff7f00', 'u4294967295c@0+7+0()'],
  // A non-minimal length is kept as written.
  ['02840000000105', 'u2@0+6+1'],
  ['3100', 'u17c@0+2+0()'],
  // The indefinite form: the length stops before the end-of-contents octets.
  ['30800201050000', 'u16ci@0+2+3(u2@2+2+1)'],
  ['3080a08002010500000000', 'u16ci@0+2+7(c0ci@2+2+3(u2@4+2+1))'],
  ['24800402abcd0401010000', 'u4ci@0+2+7(u4@2+2+2 u4@6+2+1)'],
  // Inside a definite length, 00 00 is an ordinary TLV of tag 0.
  ['30020000', 'u16c@0+2+2(u0@2+2+0)'],
];

test('reads every node with its class, tag, form, offset and lengths', () => {
  for (const [hex, tree] of kTrees) {
    const input = Buffer.from(hex, 'hex');
    const root = parseTLV(input);
    assert.strictEqual(render(root), tree, hex);
    assert.deepStrictEqual(rebuild(root, input), input, hex);
  }
});

test('contents are views of the input, for a Buffer, any Uint8Array and an ArrayBuffer', () => {
  const bytes = Buffer.from('ff308004036162630201050000', 'hex').subarray(1);
  const fromArrayBuffer = new Uint8Array(12);
  fromArrayBuffer.set(bytes);
  for (const input of [bytes, new Uint8Array(bytes), fromArrayBuffer.buffer]) {
    const root = parseTLV(input);
    const [text, number] = root.children;
    assert.ok(text.contents instanceof Uint8Array);
    assert.strictEqual(Buffer.from(text.contents).toString(), 'abc');
    assert.strictEqual(text.contents, text.contents, 'made once');
    assert.deepStrictEqual([...number.contents], [5]);
    assert.deepStrictEqual([...root.contents], [...bytes.subarray(2, 10)]);
  }
  const root = parseTLV(bytes);
  bytes[4] = 0x78; // the view shares the caller's memory
  assert.strictEqual(Buffer.from(root.children[0].contents).toString(), 'xbc');
});

// Each row breaks one rule: the message names it, `offset` says where.
const kFaults = [
  ['', 0, 'empty input'],
  // Truncated identifier or length octets.
  ['1f', 0, 'truncated identifier octets: they run past the end of the input'],
  ['02', 0, 'truncated length octets: they run past the end of the input'],
  ['0282', 0, 'truncated length octets: they run past the end of the input'],
  ['30010200', 2, 'truncated length octets: they run past the end of the enclosing TLV at offset 0'],
  // A length past the end of the input or of the enclosing TLV.
  ['3006020101', 0, 'length 6 runs past the end of the input (3 octets after the header)'],
  ['3003020201020000', 2, 'length 2 runs past the end of the enclosing TLV at offset 0 (1 octet after the header)'],
  ['04840000ffff', 0, 'length 65535 runs past the end of the input (0 octets after the header)'],
  // Octets after the one TLV.
  ['02010500', 3, '1 octet after the end of the TLV'],
  ['30800000aaaa', 4, '2 octets after the end of the TLV'],
  // The indefinite form on a primitive, the reserved length octet.
  ['0480020000', 0, 'indefinite length on a primitive TLV'],
  ['02ff05', 0, 'reserved length octet 0xff'],
  // Missing end-of-contents octets: at the end of the input, or of a definite parent.
  ['3080020105', 5, 'the indefinite-length TLV at offset 0 ends without end-of-contents octets'],
  ['30053080020105', 7, 'the indefinite-length TLV at offset 2 ends without end-of-contents octets'],
];

test('each fault is an Error with its message and numeric offset', () => {
  for (const [hex, offset, message] of kFaults) {
    assert.throws(() => parseTLV(Buffer.from(hex, 'hex')),
      (error) => error instanceof Error && error.code === 'GenericFailure' && error.offset === offset &&
        error.message === `${message} (at offset ${offset})`,
      hex);
  }
});

test('text and other views are refused, not guessed at', () => {
  for (const input of ['3000', [0x30, 0], new Uint16Array(1), new DataView(new ArrayBuffer(2)), null, undefined]) {
    assert.throws(() => parseTLV(input), { code: 'InvalidArg', message: 'parseTLV takes a Buffer, a Uint8Array or an ArrayBuffer' });
  }
});

test('the subpath leaves the main export table as it is and gives the same function to import', async () => {
  assert.ok(!Object.keys(require('asn1-native')).includes('parseTLV'));
  assert.ok(!('internals' in require('asn1-native')));
  assert.strictEqual((await import('asn1-native/tlv')).parseTLV, parseTLV);
});

// Runs in the main thread and in a worker: the deepest accepted nesting is
// read whole, one level more fails, and far deeper input fails the same way.
function nestingOutcomes(parse) {
  const nested = (levels, indefinite) => {
    const head = Buffer.from(indefinite ? [0x30, 0x80] : [0x30, 0x83, 0, 0, 0]);
    const parts = [];
    let length = 2;
    for (let i = 0; i < levels; i++) {
      if (!indefinite) head.writeUIntBE(length, 2, 3);
      parts.unshift(Buffer.from(head));
      length += head.length + (indefinite ? 2 : 0);
    }
    return Buffer.concat([...parts, Buffer.from([5, 0]), Buffer.alloc(indefinite ? 2 * levels : 0)]);
  };
  const outcomes = [];
  for (const indefinite of [false, true]) {
    for (const levels of [256, 257, 100000]) {
      try {
        let node = parse(nested(levels, indefinite));
        let depth = 0;
        while (node.constructed) {
          node = node.children[0];
          depth++;
        }
        outcomes.push(`depth ${depth}`);
      } catch (error) {
        outcomes.push(`${error.message}`);
      }
    }
  }
  return outcomes;
}

const kNestingOutcomes = [
  'depth 256',
  'nesting deeper than 256 levels (at offset 1285)',
  'nesting deeper than 256 levels (at offset 1285)',
  'depth 256',
  'nesting deeper than 256 levels (at offset 514)',
  'nesting deeper than 256 levels (at offset 514)',
];

test('nesting past the bound fails in the main thread', () => {
  assert.deepStrictEqual(nestingOutcomes(parseTLV), kNestingOutcomes);
});

test('nesting past the bound fails in a worker thread', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const { parseTLV } = require(workerData.tlv);
    parentPort.postMessage((${nestingOutcomes.toString()})(parseTLV));`;
  const worker = new Worker(source, { eval: true, workerData: { tlv: path.join(__dirname, '..', '..', 'lib', 'tlv.js') } });
  const outcomes = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.deepStrictEqual(outcomes, kNestingOutcomes);
});

test('a wide tree of a million nodes is read whole', () => {
  const count = 1 << 20;
  const contents = Buffer.alloc(2 * count, Buffer.from([0x05, 0x00]));
  const input = Buffer.concat([Buffer.from([0x30, 0x83, contents.length >> 16, (contents.length >> 8) & 0xff, 0]), contents]);
  let nodes = 0;
  walk(parseTLV(input), () => nodes++);
  assert.strictEqual(nodes, count + 1);
});
