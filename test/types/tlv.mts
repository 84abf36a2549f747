// Type-checked by test/js/types.test.js: asn1-native/tlv from an ES module, narrowing a
// node on `constructed` and a thrown error by its offset.
import { parseTLV } from 'asn1-native/tlv';
import type { TLVNode, TLVError } from 'asn1-native/tlv';

function count(node: TLVNode): number {
  if (!node.constructed) {
    const octets: Uint8Array = node.contents;
    // @ts-expect-error a primitive node has no children
    node.children;
    return octets.length > 0 ? 1 : 0;
  }
  let total = 1;
  for (const child of node.children) total += count(child);
  return total;
}

count(parseTLV(new Uint8Array([0x30, 0x00])));
count(parseTLV(new ArrayBuffer(2)));
try {
  parseTLV(new Uint8Array([0x30]));
} catch (error) {
  const offset: number = (error as TLVError).offset;
  offset.toFixed();
}
// @ts-expect-error text is not read as bytes
parseTLV('3000');
