'use strict';
// asn1-native/tlv: parseTLV, a lossless view of the structure of one BER TLV.
// The addon builds it (its node objects come from an embedded script); this
// entry hands it out.
const { loadInternals } = require('./internals.js');

module.exports = { parseTLV: loadInternals().parseTLV };
