// ES module declarations of asn1-native/tlv: the same names as lib/tlv.d.ts.
export { parseTLV } from './tlv.js';
export type { TLVTagClass, TLVPrimitiveNode, TLVConstructedNode, TLVNode, TLVError } from './tlv.js';
