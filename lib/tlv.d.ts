// Types of asn1-native/tlv: parseTLV, the lossless structure view of one BER TLV.

/** The class bits of an identifier octet. */
export type TLVTagClass = 'universal' | 'application' | 'context' | 'private';

interface TLVNodeBase {
  tagClass: TLVTagClass;
  /** The tag number, up to 4294967295 in the high-tag-number form. */
  tag: number;
  /** Where the identifier octet lies in the input. */
  offset: number;
  /** The identifier and length octets. */
  headerLength: number;
  /** The contents octets; for the indefinite form, up to but excluding the end-of-contents octets. */
  length: number;
  /** A view of the contents octets of the input, made on first access. */
  readonly contents: Uint8Array;
}

/** A primitive TLV: its contents are octets. */
export interface TLVPrimitiveNode extends TLVNodeBase {
  constructed: false;
  indefinite: false;
}

/** A constructed TLV: its contents are the TLVs in `children`. */
export interface TLVConstructedNode extends TLVNodeBase {
  constructed: true;
  indefinite: boolean;
  children: TLVNode[];
}

/** One TLV; the nodes of a tree cover the input exactly. */
export type TLVNode = TLVPrimitiveNode | TLVConstructedNode;

/** What parseTLV throws on input that is not exactly one complete BER TLV. */
export interface TLVError extends Error {
  code: 'GenericFailure';
  /** Where in the input the fault lies. */
  offset: number;
}

/**
 * Reads exactly one complete BER TLV covering all of `bytes` (a Buffer, any
 * Uint8Array or an ArrayBuffer) and returns its node. Throws a TLVError when the
 * input is empty or truncated, a length runs past the end, octets trail the TLV,
 * a primitive has an indefinite length, end-of-contents octets are missing, or the
 * nesting is deeper than the library's bound; an Error with code "InvalidArg" for
 * any other argument.
 */
export function parseTLV(bytes: Uint8Array | ArrayBuffer): TLVNode;
