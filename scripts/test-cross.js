'use strict';
// `npm run test:cross [--roots] [target...]`: builds the linux-arm64 and
// win32-x64 prebuilt binaries (or the targets named) and runs the JS suite
// with each, in a Node.js of that platform under its emulator: qemu-aarch64
// through binfmt_misc, and Wine. With --roots it only loads the binary there
// and decodes Node's root certificates with it, which is what CI runs.
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { root, tools, targets, run, ensureCommands, nodeOf } = require('./targets.js');

const args = process.argv.slice(2);
const rootsOnly = args.includes('--roots');
const names = args.filter((arg) => arg !== '--roots');
if (names.length === 0) names.push(...Object.keys(targets).filter((name) => targets[name].emulator));
for (const name of names) if (!targets[name]?.emulator) throw new Error(`no emulated target: ${name}`);

run(process.execPath, [path.join(__dirname, 'prebuild.js'), ...names]);
ensureCommands(names.map((name) => targets[name].emulator));

// The kernel runs aarch64 executables through qemu once the entry that
// Debian's qemu-user-static ships is registered, so that the tests' own child
// processes (process.execPath) run too.
function registerBinfmt(entry) {
  const binfmt = '/proc/sys/fs/binfmt_misc';
  if (fs.existsSync(path.join(binfmt, entry))) return;
  const [shell, ...shellArgs] = process.getuid() === 0 ? ['sh'] : ['sudo', 'sh'];
  const steps = [
    ...(fs.existsSync(path.join(binfmt, 'register')) ? [] : [`mount -t binfmt_misc binfmt_misc ${binfmt}`]),
    `cat /usr/lib/binfmt.d/${entry}.conf > ${binfmt}/register`,
  ];
  for (const step of steps) run(shell, [...shellArgs, '-c', step]);
}

// A Wine prefix of our own that reports Windows 10, as Node.js requires.
function winePrefix(wine) {
  const prefix = path.join(tools, 'wine');
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' };
  if (!fs.existsSync(path.join(prefix, '.win10'))) {
    run(wine, ['reg', 'add', 'HKCU\\Software\\Wine', '/v', 'Version', '/d', 'win10', '/f'], { env, stdio: 'ignore' });
    fs.writeFileSync(path.join(prefix, '.win10'), '');
  }
  return env;
}

// The command that runs the target's node with `nodeArgs`, and its environment.
function emulated(name, nodeArgs) {
  const node = nodeOf(name);
  const env = { ASN1_NATIVE_BINARY: 'prebuild' };
  if (name === 'linux-arm64') {
    registerBinfmt('qemu-aarch64');
    return [node, nodeArgs, { ...process.env, ...env, QEMU_LD_PREFIX: '/usr/aarch64-linux-gnu' }];
  }
  const wine = targets[name].emulator.command;
  return [wine, [node, ...nodeArgs], { ...winePrefix(wine), ...env }];
}

const summary = [];
for (const name of names) {
  const started = Date.now();
  const nodeArgs = rootsOnly ? ['scripts/decode-roots.js'] : ['--test', '--test-reporter=tap', 'test/js/'];
  const [command, commandArgs, env] = emulated(name, nodeArgs);
  // Node.js under Wine writes to a console only through a file.
  const log = path.join(tools, `${name}${rootsOnly ? '-roots' : ''}.log`);
  const out = fs.openSync(log, 'w');
  const result = spawnSync(command, commandArgs, { cwd: root, env, stdio: ['ignore', out, out] });
  fs.closeSync(out);
  const text = fs.readFileSync(log, 'utf8');
  const seconds = ((Date.now() - started) / 1000).toFixed(0);
  if (rootsOnly) {
    process.stdout.write(text);
    summary.push({ name, ok: result.status === 0, line: `${text.trim().split("\n").pop()} (${seconds} s)` });
    continue;
  }
  const count = (key) => Number((new RegExp(`^# ${key} (\\d+)$`, 'm').exec(text) || [])[1] || 0);
  for (const skipped of text.matchAll(/^ok \d+ - (.*) # SKIP (.*)$/gm)) console.log(`${name}: skipped "${skipped[1]}": ${skipped[2]}`);
  for (const failed of text.matchAll(/^not ok \d+ - (.*)$/gm)) console.log(`${name}: FAILED "${failed[1]}"`);
  const ok = result.status === 0 && count('fail') === 0 && count('pass') > 0;
  summary.push({ name, ok, line: `${name}: ${count('pass')} passed, ${count('fail')} failed, ${count('skipped')} skipped ` +
    `in ${seconds} s (log: ${path.relative(root, log)})` });
}
for (const { line } of summary) console.log(line);
if (summary.some(({ ok }) => !ok)) process.exit(1);
