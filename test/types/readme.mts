import { ASN1toJS, JStoASN1, type ASN1Value, type EncodableValue } from 'asn1-native';
import { isASN1Error } from 'asn1-native/errors';

// EncodableValue is what JStoASN1 takes at the top level (undefined is refused there).
function encode(value: EncodableValue): ArrayBuffer {
  return JStoASN1(value).toBER();
}

// The round trip needs one cast: ASN1Value also holds two shapes that JStoASN1 refuses,
// the ArrayBuffer of an element decoding does not read (such as ENUMERATED), and a
// decoded struct. A certificate or a key decodes to neither.
const der = encode([1n, 'text', { type: 'oid', oid: 'commonName' }]);
const decoded: ASN1Value = ASN1toJS(der);
const again = JStoASN1(decoded as EncodableValue).toBER();

try {
  ASN1toJS('0c01ff');
} catch (error) {
  if (isASN1Error(error)) console.log(error.code); // error.code is an ASN1ErrorCode, no cast needed
}
