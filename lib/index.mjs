// ES module entry: the same exports as the CommonJS entry, which loads the addon.
import { createRequire } from 'node:module';

const asn1 = createRequire(import.meta.url)('./index.js');

export const {
  ASN1toJS,
  JStoASN1,
  BufferToBigInt,
  StringToBigInt,
  ASN1BigIntToBuffer,
  ASN1IntegerToBigInt,
  ASN1Decoder,
  ASN1Encoder,
  Asn1Iterator,
  ASN1Iterator,
} = asn1;
export default asn1;
