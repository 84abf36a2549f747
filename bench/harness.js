'use strict';
// Interleaved rounds: each round runs every contender once over the workload,
// in a rotating order, so drift in machine speed hits them alike.

function timeOnce(fn, items, minMs) {
  let ops = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0;
  do {
    for (const item of items) fn(item);
    ops += items.length;
    elapsed = Number(process.hrtime.bigint() - start) / 1e6;
  } while (elapsed < minMs);
  return (elapsed * 1000) / ops; // µs per operation
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// contenders: [{ name, fn }]; items: the workload, one operation each.
function compare(title, contenders, items, { rounds = 15, warmupRounds = 3, minMs = 40 } = {}) {
  const samples = new Map(contenders.map((c) => [c.name, []]));
  for (let round = 0; round < warmupRounds + rounds; round++) {
    for (let i = 0; i < contenders.length; i++) {
      const c = contenders[(i + round) % contenders.length];
      const us = timeOnce(c.fn, items, minMs);
      if (round >= warmupRounds) samples.get(c.name).push(us);
    }
  }
  const rows = contenders.map((c) => {
    const s = samples.get(c.name);
    const sorted = [...s].sort((a, b) => a - b);
    return { name: c.name, median: median(s), low: sorted[Math.floor(s.length * 0.25)],
      high: sorted[Math.ceil(s.length * 0.75) - 1], samples: s };
  });
  return { title, rows };
}

// How many times slower one contender is than another: the median over
// rounds of their ratio within a round, which a slow spell of the machine
// shifts far less than it shifts either median.
function ratio({ rows }, slower, faster) {
  const get = (name) => rows.find((r) => r.name === name).samples;
  const [a, b] = [get(slower), get(faster)];
  return median(a.map((us, round) => us / b[round]));
}

function print({ title, rows }, baseline = rows[0].name) {
  const base = rows.find((r) => r.name === baseline).median;
  console.log(`\n## ${title}\n`);
  console.log('| contender | µs/op (median) | IQR | × vs ' + baseline + ' |');
  console.log('|---|---:|---:|---:|');
  for (const r of rows) {
    console.log(`| ${r.name} | ${r.median.toFixed(2)} | ${r.low.toFixed(2)}–${r.high.toFixed(2)} | ` +
      `${(r.median / base).toFixed(2)} |`);
  }
}

module.exports = { compare, print, median, ratio };
