'use strict';
// Hostile and zone-dependent input to JStoASN1: nesting past the limit (main
// thread and worker), cycles, and "date" objects under fixed TZ settings.
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { JStoASN1 } = require('../../lib');

const kTooDeep = { code: 'GenericFailure', message: 'InvalidArg, Nesting deeper than 256 levels' };
const library = path.join(__dirname, '..', '..', 'lib');

function nest(levels, wrap, inner) {
  let value = inner;
  for (let i = 0; i < levels; i++) value = wrap(value);
  return value;
}
const inArray = (value) => [value];
const inStruct = (value) => ({ type: 'struct', contains: { a: value } });
const inContext = (value) => ({ type: 'context', kind: 'explicit', value: 0, contains: value });

test('256 levels of nesting encode; one more throws', () => {
  for (const wrap of [inArray, inStruct, inContext]) {
    const der = Buffer.from(JStoASN1(nest(256, wrap, 1)).toBER());
    assert.strictEqual(der.subarray(-3).toString('hex'), '020101');
    assert.throws(() => JStoASN1(nest(257, wrap, 1)), kTooDeep);
  }
  assert.throws(() => JStoASN1(nest(100, inArray, nest(100, inStruct, nest(100, inContext, 1)))), kTooDeep);
});

test('100,000 nested arrays throw instead of exhausting the stack', () => {
  assert.throws(() => JStoASN1(nest(100000, inArray, 1)), kTooDeep);
});

test('cycles throw the same way', () => {
  const array = [];
  array.push(array);
  assert.throws(() => JStoASN1(array), kTooDeep);
  const members = {};
  const cyclic = { type: 'struct', contains: members };
  members.self = cyclic;
  assert.throws(() => JStoASN1(cyclic), kTooDeep);
});

test('the nesting limit holds in a worker thread', async () => {
  const source = `
    const { parentPort } = require('node:worker_threads');
    const { JStoASN1 } = require(${JSON.stringify(library)});
    let deep = 1;
    for (let i = 0; i < 100000; i++) deep = [deep];
    const cyclic = [];
    cyclic.push(cyclic);
    const outcomes = [deep, cyclic].map((value) => {
      try { JStoASN1(value); return 'no error'; } catch (error) { return error.code + ': ' + error.message; }
    });
    parentPort.postMessage(outcomes);`;
  const outcomes = await new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true });
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  assert.deepStrictEqual(outcomes, Array(2).fill(`${kTooDeep.code}: ${kTooDeep.message}`));
});

// Runs the "date" rows in a child process whose local time zone is `zone`,
// after `prelude` has run there.
function encodeDatesIn(zone, rows, prelude = '') {
  const source = `
    const { JStoASN1 } = require(${JSON.stringify(library)});
    ${prelude}
    const rows = ${JSON.stringify(rows)};
    const out = rows.map(([kind, iso]) => {
      try {
        return Buffer.from(JStoASN1({ type: 'date', kind, date: new Date(iso) }).toBER()).toString('latin1');
      } catch (error) {
        return error.message;
      }
    });
    process.stdout.write(JSON.stringify(out));`;
  const child = spawnSync(process.execPath, ['-e', source], { env: { ...process.env, TZ: zone }, encoding: 'utf8' });
  assert.strictEqual(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

const utcTime = (text) => '\x17\x0d' + text;
const generalizedTime = (text) => '\x18\x0f' + text;

test('"date" objects under TZ=Pacific/Kiritimati (UTC+14)', () => {
  const rows = [
    // Local year 2050 although the UTC year is 2049.
    [['default', '2049-12-31T12:00:00Z'], generalizedTime('20491231120000Z')],
    [['utc', '2049-12-31T12:00:00Z'], 'Invalid UTC time'],
    [['general', '2049-12-31T12:00:00Z'], generalizedTime('20491231120000Z')],
    [['default', '2049-12-31T09:00:00Z'], utcTime('491231090000Z')],
    // Local year 1950 while the UTC year 1949 has no two-digit form.
    [['default', '1949-12-31T12:00:00Z'], generalizedTime('19491231120000Z')],
    [['utc', '1949-12-31T12:00:00Z'], 'Invalid UTC time'],
  ];
  assert.deepStrictEqual(encodeDatesIn('Pacific/Kiritimati', rows.map(([row]) => row)), rows.map(([, out]) => out));
});

test('"date" objects under TZ=America/New_York (UTC-5 in winter)', () => {
  const rows = [
    // Local year 2049, UTC year 2050: UTCTime cannot name it.
    [['default', '2050-01-01T02:00:00Z'], generalizedTime('20500101020000Z')],
    [['utc', '2050-01-01T02:00:00Z'], 'Invalid UTC time'],
    [['default', '2049-12-31T23:00:00Z'], utcTime('491231230000Z')],
    // Local year 1949, UTC year 1950.
    [['default', '1950-01-01T02:00:00Z'], utcTime('500101020000Z')],
    [['utc', '1950-01-01T02:00:00Z'], utcTime('500101020000Z')],
  ];
  assert.deepStrictEqual(encodeDatesIn('America/New_York', rows.map(([row]) => row)), rows.map(([, out]) => out));
});

test('"date" objects take the local offset as the engine saw it at load, not as user code patched it later', () => {
  const rows = [
    [['default', '2049-12-31T12:00:00Z'], generalizedTime('20491231120000Z')],
    [['default', '2049-12-31T09:00:00Z'], utcTime('491231090000Z')],
  ];
  const patched = 'Date.prototype.getTimezoneOffset = () => { throw new Error("patched"); };';
  assert.deepStrictEqual(encodeDatesIn('Pacific/Kiritimati', rows.map(([row]) => row), patched),
    rows.map(([, out]) => out));
});
