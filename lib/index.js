'use strict';
// Loads the compiled addon; `npm install` builds it with cmake-js.
const path = require('node:path');
const { detachInternals } = require('./internals.js');

const candidates = ['Release', 'Debug'].map((config) =>
  path.join(__dirname, '..', 'build', config, 'asn1_native.node'));

function load() {
  const errors = [];
  for (const file of candidates) {
    try {
      return require(file);
    } catch (error) {
      if (error.code !== 'MODULE_NOT_FOUND') throw error;
      errors.push(file);
    }
  }
  throw new Error(
    `asn1-native: the native addon is not built (looked for ${errors.join(', ')}). ` +
      'Run `npm install` (or `npm run build`) in the package folder to compile it.');
}

module.exports = detachInternals(load());
