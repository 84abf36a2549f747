// Type-checked by test/js/types.test.js as a CommonJS file: the require
// condition's declarations, used the way usage.mts uses the ES module ones.
import asn1 = require('asn1-native');
import { ASN1toJS, JStoASN1, type EncodableValue, type ASN1ErrorCode } from 'asn1-native';
import errors = require('asn1-native/errors');

function encode(value: EncodableValue): ArrayBuffer {
  return JStoASN1(value).toBER();
}
const der = encode([1n, 'text', new Uint8Array([1, 2]), { type: 'oid', oid: 'commonName' }]);
const decoded = asn1.ASN1toJS(Buffer.from(der));
const again: ArrayBuffer = asn1.JStoASN1(decoded as EncodableValue).toBER();
void again;

try {
  ASN1toJS('0c01ff');
} catch (error) {
  if (errors.isASN1Error(error)) {
    const code: ASN1ErrorCode = error.code;
    void code;
  }
}

// @ts-expect-error an undefined top-level value is refused
encode(undefined);
// @ts-expect-error an ArrayBuffer is no OCTET STRING for encoding
JStoASN1(der);
