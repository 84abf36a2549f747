// Type-checked by test/js/types.test.js without @types/node and without the
// DOM library: the declarations stand on the ECMAScript library alone, and a
// Buffer result is typed as the Uint8Array it extends.
import { ASN1toJS, JStoASN1, ASN1Decoder, BufferToBigInt, type ASN1Value } from 'asn1-native';
import { isASN1Error } from 'asn1-native/errors';

const der: ArrayBuffer = JStoASN1([5n, new Uint8Array([1, 2])]).toBER();
const value: ASN1Value = ASN1toJS(new Uint8Array(der));
const bytes: Uint8Array = ASN1Decoder.fromHex('0402abcd').intoBuffer();
const number: bigint = BufferToBigInt(bytes);
void [value, number];
try {
  ASN1toJS('0c01ff');
} catch (error) {
  if (isASN1Error(error)) void error.code;
}
