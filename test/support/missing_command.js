'use strict';
// The reason to skip a test that starts `command`, when the command cannot be
// started on this system (openssl or npm from a Node.js for Windows under an
// emulator, say); false when it can.
const { spawnSync } = require('node:child_process');

module.exports = function missingCommand(...commands) {
  for (const command of commands) {
    const { error } = spawnSync(command, ['--version'], { stdio: 'ignore' });
    if (error) return `${command} cannot be started here (${error.code})`;
  }
  return false;
};
