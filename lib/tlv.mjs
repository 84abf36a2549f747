// ES module entry of asn1-native/tlv: the same function as the CommonJS entry.
import { createRequire } from 'node:module';

export const { parseTLV } = createRequire(import.meta.url)('./tlv.js');
