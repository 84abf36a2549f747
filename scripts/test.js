'use strict';
// `npm test`: the native GoogleTest suite through CTest, then the JS suite
// (which also type-checks the declarations' usage files). Fails when any step fails or
// when a suite ran no test.
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const root = path.join(__dirname, '..');

function run(command, args, options = {}) {
  console.log(`> ${command} ${args.join(' ')}`);
  const result = spawnSync(command, args, { cwd: root, stdio: options.capture ? 'pipe' : 'inherit',
    encoding: 'utf8', env: { ...process.env, ...options.env } });
  if (options.capture) {
    process.stdout.write(result.stdout);
    process.stderr.write(result.stderr);
  }
  if (result.status !== 0) {
    console.error(`${command} failed with status ${result.status}`);
    process.exit(result.status || 1);
  }
  return result.stdout;
}

const buildDir = process.env.ASN1_NATIVE_TEST_BUILD || 'build-native';
const cmakeFlags = (process.env.ASN1_NATIVE_CMAKE_FLAGS || '').split(' ').filter(Boolean);
run('cmake', ['-S', '.', '-B', buildDir, '-DASN1_NATIVE_TESTS=ON', '-DCMAKE_BUILD_TYPE=Release', ...cmakeFlags]);
run('cmake', ['--build', buildDir, '--parallel', String(require('node:os').availableParallelism())]);
run('ctest', ['--test-dir', buildDir, '--output-on-failure', '--no-tests=error']);

const preload = process.env.ASN1_NATIVE_JS_PRELOAD;
const jsEnv = preload ? { LD_PRELOAD: preload, ASAN_OPTIONS: 'detect_leaks=0' } : {};
const jsOutput = run(process.execPath, ['--test', '--test-reporter=tap', 'test/js/'], { capture: true, env: jsEnv });
const passed = /^# pass (\d+)$/m.exec(jsOutput);
if (!passed || Number(passed[1]) === 0) {
  console.error('the JS suite ran no test');
  process.exit(1);
}
