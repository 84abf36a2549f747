'use strict';
// Threads: eight workers decode and encode the same inputs at once for
// thousands of iterations and must agree byte for byte with the main thread;
// a worker terminated in the middle of its loop leaves the others working.
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('node:crypto');
const path = require('node:path');
const tls = require('node:tls');
const { Worker } = require('node:worker_threads');
const { ASN1toJS, JStoASN1 } = require('../../lib');

const kWorkers = 8;
const kIterations = 2000;
const library = path.join(__dirname, '..', '..', 'lib');

function der(pem) {
  return Buffer.from(pem.replace(/-----[A-Z ]+-----/g, '').replace(/\s+/g, ''), 'base64');
}

// Inputs that reach every decoding shape and both time types; the encoding
// inputs are the decoded values, so each iteration runs both directions.
const kInputs = [
  ...tls.rootCertificates.slice(0, 6).map(der),
  Buffer.from('3080020105a1030201070000', 'hex'),
  Buffer.from('301a0c03616263130141160141170d3439313233313233353935395a', 'hex'),
  Buffer.from('3184ffffffff', 'hex'),
];

// Runs in each thread: the digest of every decoded value's re-encoding, or
// of its error, iteration after iteration; the digests must stay the same.
const kLoop = `
  const crypto = require('node:crypto');
  const { ASN1toJS, JStoASN1 } = require(workerData.library);
  const inputs = workerData.inputs.map((bytes) => Buffer.from(bytes));
  function digestOnce() {
    const hash = crypto.createHash('sha256');
    for (const input of inputs) {
      try {
        const value = ASN1toJS(input);
        hash.update(Buffer.from(JStoASN1(value, true).toBER()));
      } catch (error) {
        hash.update(error.code + error.message);
      }
    }
    return hash.digest('hex');
  }
  const first = digestOnce();
  let agreed = true;
  for (let i = 1; i < workerData.iterations; i++) {
    if (digestOnce() !== first) agreed = false;
    if (workerData.announce && i === 1) parentPort.postMessage({ looping: true });
  }
  parentPort.postMessage({ digest: first, agreed });
`;

function startWorker(iterations, announce = false) {
  const source = `const { parentPort, workerData } = require('node:worker_threads');${kLoop}`;
  return new Worker(source, {
    eval: true,
    workerData: { library, inputs: kInputs, iterations, announce },
  });
}

function finalMessage(worker) {
  return new Promise((resolve, reject) => {
    worker.on('message', (message) => { if ('digest' in message) resolve(message); });
    worker.once('error', reject);
    worker.once('exit', (code) => reject(new Error(`worker exited with ${code} before reporting`)));
  });
}

function mainThreadDigest() {
  const hash = crypto.createHash('sha256');
  for (const input of kInputs) {
    try {
      hash.update(Buffer.from(JStoASN1(ASN1toJS(input), true).toBER()));
    } catch (error) {
      hash.update(error.code + error.message);
    }
  }
  return hash.digest('hex');
}

test('eight workers decoding and encoding at once agree with the main thread', async () => {
  const expected = mainThreadDigest();
  const workers = Array.from({ length: kWorkers }, () => startWorker(kIterations));
  const results = await Promise.all(workers.map(finalMessage));
  for (const result of results) assert.deepStrictEqual(result, { digest: expected, agreed: true });
});

test('terminating a worker in the middle of its loop leaves the others working', async () => {
  const expected = mainThreadDigest();
  const victims = Array.from({ length: 3 }, () => startWorker(1e9, true));
  const survivors = Array.from({ length: kWorkers - victims.length }, () => startWorker(kIterations));
  const survivorResults = Promise.all(survivors.map(finalMessage));
  await Promise.all(victims.map((victim) => new Promise((resolve) => {
    victim.on('message', (message) => { if (message.looping) resolve(); });
  })));
  const exitCodes = await Promise.all(victims.map((victim) => victim.terminate()));
  assert.deepStrictEqual(exitCodes, [1, 1, 1]);
  for (const result of await survivorResults) assert.deepStrictEqual(result, { digest: expected, agreed: true });
  // The main thread and a fresh worker still work after the environments went away.
  assert.strictEqual(mainThreadDigest(), expected);
  assert.deepStrictEqual(await finalMessage(startWorker(10)), { digest: expected, agreed: true });
});

// Each worker loops over long calls in both directions, so that terminate()
// lands inside the addon or inside one of its scripts; the termination must
// pass through them and stop the worker at once, every time.
const kBusyLoop = `
  const { parentPort, workerData } = require('node:worker_threads');
  const { ASN1toJS, JStoASN1 } = require(workerData.library);
  const value = Array.from({ length: 50000 }, (_, i) => [i, 'x' + i, { type: 'oid', oid: '1.2.3.' + i }]);
  const der = Buffer.from(JStoASN1(value).toBER());
  parentPort.postMessage({ looping: true });
  for (;;) {
    ASN1toJS(der);
    JStoASN1(value).toBER();
  }
`;

test('a worker busy in long calls is terminated promptly, every time', async () => {
  const kRounds = 10, kAtOnce = 4, kBoundMs = 5000;
  for (let round = 0; round < kRounds; round++) {
    await Promise.all(Array.from({ length: kAtOnce }, async () => {
      const worker = new Worker(kBusyLoop, { eval: true, workerData: { library } });
      worker.unref(); // a worker that never stops must not keep the run alive
      await new Promise((resolve, reject) => {
        worker.once('message', resolve);
        worker.once('error', reject);
      });
      await new Promise((resolve) => setTimeout(resolve, Math.random() * 50));
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(resolve, kBoundMs, 'still running'); });
      const outcome = await Promise.race([worker.terminate(), late]);
      clearTimeout(timer);
      assert.strictEqual(outcome, 1, `round ${round}: terminate() did not finish within ${kBoundMs} ms`);
    }));
  }
});
