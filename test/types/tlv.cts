// Type-checked by test/js/types.test.js: asn1-native/tlv from a CommonJS module.
import tlv = require('asn1-native/tlv');

const node: tlv.TLVNode = tlv.parseTLV(new Uint8Array([0x02, 0x01, 0x05]));
const tagClass: 'universal' | 'application' | 'context' | 'private' = node.tagClass;
tagClass.toUpperCase();
