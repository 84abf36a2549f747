// Types of asn1-native/errors: telling the module's errors apart in a catch block.
import type { ASN1Error, ASN1ErrorCode } from './index.js';

/** True for an Error whose `code` is one of the module's codes; narrows `error` to `ASN1Error`. */
export function isASN1Error(error: unknown): error is ASN1Error;

/** Every code the module's errors carry. */
export const ASN1ErrorCodes: readonly ASN1ErrorCode[];
