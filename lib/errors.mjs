// ES module entry of asn1-native/errors: the same exports as the CommonJS one.
import errors from './errors.js';

export const { isASN1Error, ASN1ErrorCodes } = errors;
