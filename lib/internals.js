'use strict';
// The addon's exports object carries, beside the module's fixed export table,
// one non-enumerable key holding the native entry points of the subpath
// modules (asn1-native/tlv). detachInternals takes it off before lib/index.js
// exports the object, so users see exactly the table.
const kInternalsKey = 'internals';

let internals = null;

function detachInternals(addon) {
  if (Object.prototype.hasOwnProperty.call(addon, kInternalsKey)) {
    internals = addon[kInternalsKey];
    delete addon[kInternalsKey];
  }
  return addon;
}

// The one way the subpath modules reach the addon.
function loadInternals() {
  require('./index.js');
  return internals;
}

module.exports = { detachInternals, loadInternals };
