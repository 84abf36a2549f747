'use strict';
// Hostile JavaScript: getters that throw or change the value being converted,
// Proxies, frozen and null-prototype objects, detached, shared and offset
// memory, methods called on foreign receivers. Each conversion reads a
// property once, when it reaches it, and either returns a whole result
// built from what it read or throws; the caller's own exception comes out
// unchanged.
const test = require('node:test');
const assert = require('node:assert');
const { ASN1toJS, JStoASN1, ASN1Decoder, ASN1Encoder, BufferToBigInt } = require('../../lib');

const hex = (text) => Buffer.from(text, 'hex');
const der = (value) => Buffer.from(JStoASN1(value).toBER()).toString('hex');
const detach = (arrayBuffer) => structuredClone(arrayBuffer, { transfer: [arrayBuffer] });
const failure = (message, code = 'GenericFailure') => ({ error: { code, message } });

const kBoom = new Error('boom');
const kNotAnError = { thrown: 42 };
function thrower(value = kBoom) {
  return () => { throw value; };
}
// An object whose property `name` is a getter that throws.
function throwingAt(object, name, value) {
  return Object.defineProperty(object, name, { get: thrower(value), enumerable: true });
}

test('an exception thrown by the caller\'s JavaScript reaches the caller unchanged', () => {
  // [label, run]; every run meets a getter or trap that throws kBoom.
  const rows = [
    ['type', () => JStoASN1(throwingAt({}, 'type'))],
    ['oid', () => JStoASN1(throwingAt({ type: 'oid' }, 'oid'))],
    ['set name', () => JStoASN1(throwingAt({ type: 'set' }, 'name'))],
    ['set name oid', () => JStoASN1({ type: 'set', name: throwingAt({ type: 'oid' }, 'oid'), value: 'x' })],
    ['string kind', () => JStoASN1(throwingAt({ type: 'string', value: 'x' }, 'kind'))],
    ['date date', () => JStoASN1(throwingAt({ type: 'date', kind: 'utc' }, 'date'))],
    ['bitstring unusedBits', () => JStoASN1(throwingAt({ type: 'bitstring', value: Buffer.from([1]) }, 'unusedBits'))],
    ['struct contains', () => JStoASN1(throwingAt({ type: 'struct' }, 'contains'))],
    ['struct fieldNames', () => JStoASN1(throwingAt({ type: 'struct', contains: {} }, 'fieldNames'))],
    ['struct member', () => JStoASN1({ type: 'struct', contains: throwingAt({ a: 1 }, 'b') })],
    ['fieldNames element', () => JStoASN1({ type: 'struct', contains: { a: 1 }, fieldNames: throwingAt(['a'], '1') })],
    ['context value', () => JStoASN1(throwingAt({ type: 'context', kind: 'explicit' }, 'value'))],
    ['context contains', () => JStoASN1(throwingAt({ type: 'context', kind: 'explicit', value: 0 }, 'contains'))],
    ['array element', () => JStoASN1(throwingAt([1, 2], '1'))],
    ['nested deep inside', () => JStoASN1([[[{ type: 'struct', contains: { a: [throwingAt([], '0')] } }]]])],
    ['ASN1Encoder constructor', () => new ASN1Encoder(throwingAt({}, 'type'))],
    ['byte-source element, ASN1toJS', () => ASN1toJS(throwingAt([2, 1], '2'))],
    ['byte-source element, ASN1Decoder', () => new ASN1Decoder(throwingAt([2, 1], '2'))],
    ['Proxy get trap', () => JStoASN1(new Proxy({}, { get: thrower() }))],
    ['Proxy ownKeys trap', () => JStoASN1({ type: 'struct', contains: new Proxy({ a: 1 }, { ownKeys: thrower() }) })],
    ['Proxy has trap', () => JStoASN1(new Proxy({ type: 'struct' }, { has: thrower() }))],
  ];
  for (const [label, run] of rows) {
    assert.throws(run, (error) => error === kBoom, label);
    // The failed call left nothing behind that breaks the next one.
    assert.strictEqual(der([1]), '3003020101', label);
  }
  assert.throws(() => JStoASN1(throwingAt({}, 'type', kNotAnError)), (thrown) => thrown === kNotAnError);
  const { proxy, revoke } = Proxy.revocable({}, {});
  revoke();
  assert.throws(() => JStoASN1(proxy), TypeError);
  assert.throws(() => JStoASN1({ type: 'struct', contains: proxy }), TypeError);
});

test('getters that change the value mid-conversion: the result is built from what each read saw', () => {
  // [label, value to encode, DER hex]
  const rows = [
    ['a member getter deletes a later member and adds one', () => {
      const contains = { a: 1, get b() { delete contains.c; contains.z = 9; return 2; }, c: 3 };
      return { type: 'struct', contains };
    }, '3006020101020102'],
    ['a fieldNames getter replaces contains, already read', () => {
      const object = { type: 'struct', contains: { a: 1, b: 2 } };
      Object.defineProperty(object, 'fieldNames', { get() { object.contains = { q: 5 }; return ['b']; } });
      return object;
    }, '3006020102020101'],
    ['a fieldNames getter returns another list each time', () => {
      let calls = 0;
      return { type: 'struct', contains: { a: 1, b: 2 }, get fieldNames() { return calls++ ? ['a'] : ['b', 'a']; } };
    }, '3006020102020101'],
    ['an element getter shortens the array and replaces an element', () => {
      const array = [1, 2, 3];
      Object.defineProperty(array, 0, { get() { array[1] = 'x'; array.length = 2; return 1; } });
      return array;
    }, '3006020101130178'],
    ['an element getter grows the array', () => {
      const array = [1];
      Object.defineProperty(array, 0, { get() { array.push(2, 3); return 1; } });
      return array;
    }, '3003020101'],
    ['a context value getter replaces contains, not yet read', () => {
      const object = { type: 'context', kind: 'explicit', get value() { object.contains = 7; return 1; }, contains: 5 };
      return object;
    }, 'a103020107'],
    ['a type getter that changes its answer is read once', () => {
      let calls = 0;
      return { get type() { return calls++ ? 'struct' : 'oid'; }, oid: '2.5.4.3' };
    }, '0603550403'],
    ['a getter rewrites a Buffer already copied', () => {
      const bytes = Buffer.from([1, 2, 3]);
      return [bytes, { get type() { bytes.fill(9); return 'oid'; }, oid: '2.5.4.3' }];
    }, '300a0403010203' + '0603550403'],
    ['a getter detaches the memory of a Buffer already copied', () => {
      const bytes = Buffer.from(new Uint8Array([1, 2, 3]).buffer);
      return [bytes, { get type() { detach(bytes.buffer); return 'oid'; }, oid: '2.5.4.3' }];
    }, '300a0403010203' + '0603550403'],
    ['a getter detaches the memory of a Buffer read after it', () => {
      const bytes = Buffer.from(new Uint8Array([1, 2, 3]).buffer);
      return [{ get type() { detach(bytes.buffer); return 'oid'; }, oid: '2.5.4.3' }, bytes];
    }, '30070603550403' + '0400'],
  ];
  for (const [label, make, expected] of rows) assert.strictEqual(der(make()), expected, label);
});

test('Proxies, frozen and null-prototype objects', () => {
  const bare = (properties) => Object.assign(Object.create(null), properties);
  const rows = [
    ['a Proxy around a descriptive object', () => der(new Proxy({ type: 'oid', oid: '2.5.4.3' }, {})), '0603550403'],
    ['a Proxy as struct contents', () => der({ type: 'struct', contains: new Proxy({ a: 1, b: 2 }, {}) }),
      '3006020101020102'],
    // Node-API sees an Array only in an array itself, not in a Proxy of one.
    ['a Proxy around an array', () => der(new Proxy([1, 2], {})), failure('Unable to handle this object')],
    ['a Proxy as a byte source', () => ASN1toJS(new Proxy([2, 1, 5], {})), failure('InvalidArg')],
    ['frozen objects at every level', () => der(Object.freeze([Object.freeze({
      type: 'struct', contains: Object.freeze({ a: Object.freeze({ type: 'oid', oid: 'commonName' }) }),
    })])), '300730050603550403'],
    ['null-prototype objects at every level', () => der(bare({
      type: 'context', kind: 'explicit', value: 1,
      contains: bare({ type: 'struct', fieldNames: ['b'], contains: bare({ a: 1, b: 2 }) }),
    })), 'a1083006020102020101'],
    ['a frozen byte array', () => ASN1toJS(Object.freeze([2, 1, 5])), 5n],
  ];
  for (const [label, run, expected] of rows) {
    if (expected && expected.error) {
      assert.throws(run, (error) => {
        assert.deepStrictEqual({ code: error.code, message: error.message }, expected.error, label);
        return true;
      });
    } else {
      assert.deepStrictEqual(run(), expected, label);
    }
  }
});


test('identifier texts named like inherited properties are checked as any other text', () => {
  // Texts the encoder has not met before, each given to it twice (the
  // second time from what it kept of the first); the polluted names must not
  // stand in for a check.
  const polluted = ['2.5.4.97', 'toString', '1.3.6.1.4.1.99999'];
  for (const name of polluted) Object.prototype[name] = 0;
  try {
    const rows = [
      ['2.5.4.97', '0603550461'],
      ['1.3.6.1.4.1.99999', '06082b06010401868d1f'],
      ['toString', failure('Unable to handle this OID')],
      ['__proto__', failure('Unable to handle this OID')],
      ['constructor', failure('Unable to handle this OID')],
      ['hasOwnProperty', failure('Unable to handle this OID')],
    ];
    for (let round = 0; round < 2; round++) {
      for (const [text, expected] of rows) {
        const run = () => der({ type: 'set', name: { type: 'oid', oid: text }, value: 'x' });
        if (expected.error) {
          assert.throws(run, (error) => {
            assert.deepStrictEqual({ code: error.code, message: error.message }, expected.error, text);
            return true;
          });
        } else {
          assert.strictEqual(der({ type: 'oid', oid: text }), expected, text);
          assert.match(run(), new RegExp(`^31..30..${expected}130178$`), text);
        }
      }
    }
  } finally {
    for (const name of polluted) delete Object.prototype[name];
  }
});
test('detached ArrayBuffers read as empty', () => {
  const detachedArrayBuffer = () => {
    const arrayBuffer = new Uint8Array([2, 1, 5]).buffer;
    detach(arrayBuffer);
    return arrayBuffer;
  };
  const bufferOverDetached = () => {
    const arrayBuffer = new Uint8Array([2, 1, 5]).buffer;
    const bytes = Buffer.from(arrayBuffer);
    detach(arrayBuffer);
    return bytes;
  };
  // An empty input reads as NULL.
  assert.strictEqual(ASN1toJS(detachedArrayBuffer()), null);
  assert.strictEqual(ASN1toJS(bufferOverDetached()), null);
  assert.throws(() => new ASN1Decoder(detachedArrayBuffer()).intoInteger(),
    { code: 'GenericFailure', message: 'The provided ASN1 data is malformed and cannot be decoded' });
  assert.strictEqual(der(bufferOverDetached()), '0400');
  assert.strictEqual(der({ type: 'context', kind: 'implicit', value: 1, contains: detachedArrayBuffer() }), '8100');
  assert.strictEqual(BufferToBigInt(bufferOverDetached()), 0n);

  // Transferring what toBER handed out leaves the encoder whole.
  const encoder = JStoASN1([1, 'a']);
  const first = encoder.toBER();
  detach(first);
  assert.strictEqual(first.byteLength, 0);
  assert.strictEqual(Buffer.from(encoder.toBER()).toString('hex'), '3006020101130161');
});

test('transferring the memory behind a decoded Buffer leaves later decodings and the new owner intact', () => {
  const first = ASN1toJS(hex('0403414243'));
  const moved = new Uint8Array(detach(first.buffer));
  const snapshot = Buffer.from(moved);
  for (let i = 0; i < 100; i++) assert.deepStrictEqual(ASN1toJS(hex('300a04034445460403474849')), [hex('444546'), hex('474849')]);
  // Later decodings wrote nothing into the memory that moved away.
  assert.ok(snapshot.equals(moved));
});

test('Buffers over shared and offset memory read exactly their own bytes', () => {
  const shared = Buffer.from(new SharedArrayBuffer(16));
  shared.fill(0xee);
  shared.set(hex('020107'), 5);
  const padded = Buffer.concat([hex('ffff30'), hex('020107'), hex('ffff')]);
  const views = {
    'a Buffer over shared memory': Buffer.from(shared.buffer, 5, 3),
    'a subarray of shared memory': shared.subarray(5, 8),
    'a subarray at an offset': padded.subarray(3, 6),
    'a Buffer at an offset of an ArrayBuffer': Buffer.from(padded.buffer, padded.byteOffset + 3, 3),
  };
  for (const [label, view] of Object.entries(views)) {
    assert.strictEqual(ASN1toJS(view), 7n, label);
    assert.strictEqual(new ASN1Decoder(view).intoInteger(), 7, label);
    assert.strictEqual(ASN1Decoder.fromBuffer(view).intoInteger(), 7, label);
    assert.strictEqual(der(view), '0403020107', label);
    assert.strictEqual(der({ type: 'bitstring', value: view }), '030400020107', label);
    assert.strictEqual(BufferToBigInt(view), 0x020107n, label);
  }
  // A SharedArrayBuffer is no ArrayBuffer to Node-API.
  assert.throws(() => ASN1toJS(shared.buffer), { code: 'GenericFailure', message: 'InvalidArg' });
  // Shared memory changed by another agent after the call has no effect on the result.
  const decoded = ASN1toJS(Buffer.from(shared.buffer, 5, 3));
  shared.fill(0);
  assert.strictEqual(decoded, 7n);
});

test('methods called on a foreign receiver throw instead of reading it', () => {
  const unwrap = (name) => ({ code: 'InvalidArg', message: `Failed to unwrap exclusive reference of \`${name}\` type from napi value` });
  const decoder = new ASN1Decoder([2, 1, 5]);
  const encoder = JStoASN1(1);
  const rows = [
    [() => ASN1Decoder.prototype.intoInteger.call({}), unwrap('ASN1Decoder')],
    [() => ASN1Decoder.prototype.intoBuffer.call(encoder), unwrap('ASN1Decoder')],
    [() => ASN1Decoder.prototype.intoArray.call(Object.create(ASN1Decoder.prototype)), unwrap('ASN1Decoder')],
    [() => ASN1Encoder.prototype.toBER.call(decoder), unwrap('ASN1Encoder')],
    [() => ASN1Encoder.prototype.toBase64.call(new Proxy(encoder, {})), unwrap('ASN1Encoder')],
  ];
  for (const [run, expected] of rows) assert.throws(run, expected);
  assert.strictEqual(decoder.intoInteger(), 5);
  assert.strictEqual(encoder.toBase64(), 'AgEB');
});

test('a decoding started while a result is being built, from a setter on Array.prototype, leaves both intact', () => {
  // Results are stored with ordinary assignment, which an index setter on the
  // prototype intercepts; it may decode again before the outer result is done.
  const seen = new Map();  // not an Array: its own stores would meet the setter
  Object.defineProperty(Array.prototype, '1', {
    configurable: true,
    set(value) {
      seen.set(seen.size, value);
      // Longer than the outer program, so a reused buffer would overwrite it.
      if (seen.size === 1) seen.set('nested', ASN1toJS(Buffer.from('300f02010702010b02010d020111020113', 'hex')));
    },
  });
  let outer;
  try {
    outer = ASN1toJS(Buffer.from('3009020101020102020103', 'hex'));
  } finally {
    delete Array.prototype[1];
  }
  assert.strictEqual(outer[0], 1n);
  assert.strictEqual(outer[2], 3n);
  // The nested array's own index 1 went to the setter too.
  assert.strictEqual(seen.get(0), 2n);
  assert.strictEqual(seen.get(1), 11n);
  assert.strictEqual(seen.get('nested')[0], 7n);
});
