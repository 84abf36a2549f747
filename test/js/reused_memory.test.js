'use strict';
// Memory the module reuses from call to call (the decoding program's
// Buffer, the encoder's block, the structure parser's words) is never handed to user code: not through a
// getter or method put on a built-in prototype after the module loaded, not
// through a species constructor. Each case runs in a child process, because
// the failure it guards against is a crash or a hang.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const library = path.join(__dirname, '..', '..', 'lib');

// Runs `body` in a child that has the module as `A` and prints one JSON line.
function child(body) {
  const source = `'use strict'; const A = require(${JSON.stringify(library)});\n${body}`;
  const run = spawnSync(process.execPath, ['--expose-gc', '-e', source], { encoding: 'utf8', timeout: 60000 });
  assert.strictEqual(run.signal, null, `child ended by ${run.signal}: ${run.stderr}`);
  assert.strictEqual(run.status, 0, run.stderr);
  return JSON.parse(run.stdout.trim().split('\n').pop());
}

test('a prototype getter seen by the decoder never receives its reused Buffer', () => {
  const result = child(`
    const der = Buffer.concat([Buffer.from([0x04, 100]), Buffer.alloc(100, 0x41)]);
    const seen = [];
    const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype);
    const originals = {};
    for (const name of ['length', 'buffer', 'byteOffset', 'byteLength']) {
      originals[name] = Object.getOwnPropertyDescriptor(typedArrayPrototype, name).get;
      Object.defineProperty(Buffer.prototype, name, { configurable: true, get() {
        seen.push(this);
        return originals[name].call(this);
      } });
    }
    const first = A.ASN1toJS(der);
    for (const name of Object.keys(originals)) delete Buffer.prototype[name];
    A.ASN1toJS(Buffer.from('0c0a7365637265742d6b6579', 'hex'));
    const leaked = seen.filter((b) => originals.byteLength.call(b) >= 1024 ||
      Buffer.from(originals.buffer.call(b)).includes('secret-key'));
    for (const b of seen) structuredClone(originals.buffer.call(b), { transfer: [originals.buffer.call(b)] });
    gc();
    const after = [1, 2, 3].map(() => A.ASN1toJS(Buffer.from('3006020101020102', 'hex')));
    console.log(JSON.stringify({ first: Buffer.from(first).toString('latin1'), leaked: leaked.length,
      after: after.map((v) => v.map(String)) }));
  `);
  assert.deepStrictEqual(result, { first: 'A'.repeat(100), leaked: 0, after: [['1', '2'], ['1', '2'], ['1', '2']] });
});

test('a patched DataView method never receives the encoder\'s reused block', () => {
  const result = child(`
    const seen = [];
    const names = ['setUint32', 'setFloat64', 'setBigInt64', 'setUint8'];
    const originals = names.map((name) => DataView.prototype[name]);
    names.forEach((name, i) => { DataView.prototype[name] = function (...args) {
      seen.push(this.buffer);
      return originals[i].apply(this, args);
    }; });
    A.JStoASN1(['abc', 1.5, 2n ** 40n, { type: 'string', kind: 'utf8', value: 'é' }]);
    names.forEach((name, i) => { DataView.prototype[name] = originals[i]; });
    A.JStoASN1({ type: 'string', kind: 'utf8', value: 'hunter2-private' });
    const leaked = seen.filter((ab) => Buffer.from(ab).includes('hunter2'));
    for (const ab of seen) structuredClone(ab, { transfer: [ab] });
    console.log(JSON.stringify({ leaked: leaked.length, der: Buffer.from(A.JStoASN1(1).toBER()).toString('hex') }));
  `);
  assert.deepStrictEqual(result, { leaked: 0, der: '020101' });
});

// Every member of the built-ins that the module's scripts could reach is
// replaced by a recording wrapper, and each species constructor by a
// recording subclass; then every ArrayBuffer that user code saw is checked
// for a later call's secret, detached, and the calls are repeated.
test('no built-in member patched after load reaches memory the module reuses', () => {
  const result = child(`
    Buffer.poolSize = 0; // a pooled Buffer would share memory with unrelated ones
    const tls = require('node:tls');
    const { isDeepStrictEqual } = require('node:util');
    const apply = Reflect.apply;
    const { defineProperty, getOwnPropertyDescriptor, getOwnPropertyNames, getOwnPropertySymbols, getPrototypeOf } =
      Object;
    const typedArrayPrototype = getPrototypeOf(Uint8Array.prototype);
    const typedArrayBufferOf = getOwnPropertyDescriptor(typedArrayPrototype, 'buffer').get;
    const dataViewBufferOf = getOwnPropertyDescriptor(DataView.prototype, 'buffer').get;
    const { isArrayBuffer, isDataView, isTypedArray } = require('node:util').types;

    const roots = tls.rootCertificates.slice(0, 20).map((pem) =>
      Buffer.from(pem.replace(/-----[A-Z ]+-----/g, '').replace(/\\s+/g, ''), 'base64'));
    const kDers = ['0a0105', '0903800102', 'a0020500', '8003010203', '0c04c3a9c3a9', '0c02c328', '1f2203010203',
      '170d3439313233313233353935395a', '0282010100' + 'ab'.repeat(256), '04820100' + '41'.repeat(256),
      '03820101' + '00' + 'ff'.repeat(256), '06092a864886f70d010101', '0603550403'];
    const kValues = ['abc', 'é', 1.5, -7, 2n ** 40n, -(2n ** 100n), new Date(0), null, true, Buffer.alloc(4000, 7),
      { type: 'oid', oid: 'commonName' }, { type: 'oid', oid: '1.2.840.113549.1.1.1' },
      { type: 'set', name: { type: 'oid', oid: 'commonName' }, value: 'x' },
      { type: 'string', kind: 'printable', value: 'P' }, { type: 'date', kind: 'utc', date: new Date(1e12) },
      { type: 'bitstring', value: Buffer.from([1, 2]), unusedBits: 1 },
      { type: 'struct', contains: { a: 1, b: [2] } },
      { type: 'context', kind: 'implicit', value: 3, contains: new ArrayBuffer(40) },
      { type: 'context', kind: 'explicit', value: 1, contains: 'x'.repeat(5000) }];
    const { parseTLV } = require(${JSON.stringify(library)} + '/tlv.js');
    // The contents views are the caller's own memory: read through a method
    // taken before the patching, so that they are not counted as seen.
    const hexSlice = Buffer.prototype.hexSlice;
    // Every node of a tree with its contents, in preorder, as text.
    function structure(node) {
      const out = [];
      const stack = [node];
      while (stack.length > 0) {
        const n = stack.pop();
        out.push([n.tagClass, n.tag, n.offset, n.headerLength, n.length, n.indefinite,
          apply(hexSlice, n.contents, [])].join(' '));
        if (n.constructed) for (let i = n.children.length - 1; i >= 0; i--) stack.push(n.children[i]);
      }
      return out.join(';');
    }
    function workload() {
      const out = [];
      for (const der of [...roots, ...kDers.map((h) => Buffer.from(h, 'hex'))]) {
        try {
          out.push(structure(parseTLV(der)));
          const value = A.ASN1toJS(der);
          out.push(value, Buffer.from(A.JStoASN1(value, true).toBER()).toString('hex'));
          out.push(new A.ASN1Decoder(der).intoArray());
        } catch (error) {
          out.push(error.code + error.message);
        }
      }
      out.push(Buffer.from(A.JStoASN1(kValues).toBER()).toString('hex'));
      out.push(Buffer.from(A.JStoASN1(Array.from({ length: 3000 }, (_, i) => 'é' + i)).toBER()).length);
      out.push(A.BufferToBigInt(Buffer.from('ff01', 'hex')), A.ASN1BigIntToBuffer(-(2n ** 70n)),
        A.StringToBigInt('123456789012345678901234567890'));
      return out;
    }
    const baseline = workload();

    const seen = [];
    let recording = true;
    function record(receiver, args) {
      if (!recording) return;
      recording = false;
      seen[seen.length] = receiver;
      for (let i = 0; i < args.length; i++) seen[seen.length] = args[i];
      recording = true;
    }
    const prototypes = [Object.prototype, Function.prototype, Array.prototype, typedArrayPrototype,
      Uint8Array.prototype, Uint32Array.prototype, Float64Array.prototype, Buffer.prototype, ArrayBuffer.prototype,
      DataView.prototype, String.prototype, Number.prototype, BigInt.prototype, Boolean.prototype, Symbol.prototype,
      Date.prototype, Set.prototype, Map.prototype, WeakMap.prototype, Error.prototype, TextEncoder.prototype,
      TextDecoder.prototype, Promise.prototype];
    const statics = [Object, Array, Buffer, ArrayBuffer, Uint8Array, String, Number, BigInt, Date, Math, JSON,
      Reflect];
    const restore = [];
    function wrap(fn) {
      return function (...args) {
        record(this, args);
        return apply(fn, this, args);
      };
    }
    function spyOn(holder, key, descriptor) {
      restore.push([holder, key, getOwnPropertyDescriptor(holder, key)]);
      const replaced = { configurable: true, enumerable: descriptor.enumerable };
      if ('value' in descriptor) {
        replaced.value = wrap(descriptor.value);
        replaced.writable = true;
      } else {
        if (descriptor.get) replaced.get = wrap(descriptor.get);
        if (descriptor.set) replaced.set = wrap(descriptor.set);
      }
      defineProperty(holder, key, replaced);
    }
    const pending = [];
    for (const holder of [...prototypes, ...statics]) {
      // Own members and inherited ones, each shadowed where it is reached.
      for (let from = holder; from && (from !== Object.prototype || holder === Object.prototype);
        from = getPrototypeOf(from)) {
        for (const key of [...getOwnPropertyNames(from), ...getOwnPropertySymbols(from)]) {
          if (key === 'constructor' || key === '__proto__' || key === 'prototype') continue;
          const own = getOwnPropertyDescriptor(holder, key);
          if (own && !own.configurable) continue;
          const descriptor = getOwnPropertyDescriptor(from, key);
          if (typeof descriptor.value !== 'function' && !descriptor.get && !descriptor.set) continue;
          if (pending.some(([h, k]) => h === holder && k === key)) continue;
          pending.push([holder, key, descriptor]);
        }
        if (statics.includes(holder)) break;
      }
    }
    for (const [holder, key, descriptor] of pending) spyOn(holder, key, descriptor);
    for (const [C, Base] of [[Uint8Array, Uint8Array], [Buffer, Uint8Array], [ArrayBuffer, ArrayBuffer], [Array, Array]]) {
      restore.push([C, Symbol.species, getOwnPropertyDescriptor(C, Symbol.species)]);
      const Spy = class extends Base { constructor(...args) { record(undefined, args); super(...args); } };
      defineProperty(C, Symbol.species, { configurable: true, get: () => Spy });
    }
    const spied = workload();
    for (let i = restore.length - 1; i >= 0; i--) {
      const [holder, key, descriptor] = restore[i];
      if (descriptor) defineProperty(holder, key, descriptor); else delete holder[key];
    }
    recording = false;

    const sameWhileSpied = isDeepStrictEqual(spied, baseline);
    const memories = new Set();
    for (const value of seen) {
      if (isArrayBuffer(value)) memories.add(value);
      else if (isTypedArray(value)) memories.add(typedArrayBufferOf.call(value));
      else if (isDataView(value)) memories.add(dataViewBufferOf.call(value));
    }
    A.ASN1toJS(Buffer.from('0c0c' + Buffer.from('decode-sec!!').toString('hex'), 'hex'));
    A.JStoASN1({ type: 'string', kind: 'utf8', value: 'encode-sec!!' }).toBER();
    // A tag number whose 32-bit word reads "tlv!" in memory: the input holds it in base 128 only.
    const tag = Buffer.from('tlv!').readUInt32LE();
    const septets = [];
    for (let n = tag; n > 0; n = Math.floor(n / 128)) septets.unshift((n % 128) | (septets.length ? 0x80 : 0));
    parseTLV(Buffer.from([0x1f, ...septets, 0x00]));
    let leaked = 0;
    for (const memory of memories) {
      const bytes = Buffer.from(memory);
      if (bytes.includes('decode-sec!!') || bytes.includes('encode-sec!!') || bytes.includes('tlv!')) leaked++;
    }
    for (const memory of memories) {
      try { structuredClone(memory, { transfer: [memory] }); } catch {}
    }
    gc();
    const sameAfterDetach = isDeepStrictEqual(workload(), baseline);
    console.log(JSON.stringify({ spiedMembers: pending.length > 300, seen: seen.length > 1000, leaked,
      sameWhileSpied, sameAfterDetach }));
  `);
  assert.deepStrictEqual(result, { spiedMembers: true, seen: true, leaked: 0, sameWhileSpied: true,
    sameAfterDetach: true });
});
