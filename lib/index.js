'use strict';
// The CommonJS entry: the addon's exports, without the subpath modules' internals.
const { detachInternals } = require('./internals.js');

module.exports = detachInternals(require('./binding.js'));
