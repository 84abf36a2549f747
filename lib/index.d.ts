// Types of asn1-native: BER decoding to JavaScript values and descriptive
// objects, DER encoding of JavaScript values, and BigInt helpers.
// They need no @types/node: without it, a Buffer is typed as the Uint8Array it extends.

// ---------------------------------------------------------------------------
// Input bytes
// ---------------------------------------------------------------------------

/** Node's `Buffer` when its types (@types/node) are loaded, otherwise `Uint8Array`. */
export type NodeBuffer = typeof globalThis extends { Buffer: { alloc(size: number): infer B } } ? B : Uint8Array;

/**
 * Bytes as the `ASN1Decoder` constructor and `ASN1toJS` read them: numbers 0..255, an ArrayBuffer,
 * or the bytes under any view (a Buffer, any typed array, a DataView), from its offset for its byte length.
 */
export type ByteSource = readonly number[] | ArrayBufferView | ArrayBuffer;

/**
 * What `ASN1toJS` accepts: a byte source, `null` (read as the DER NULL 05 00),
 * or text, read as Base64 first and, when that fails and the length is even, as hexadecimal.
 */
export type ASN1Input = ByteSource | string | null;

// ---------------------------------------------------------------------------
// Shapes that decoding produces
// ---------------------------------------------------------------------------

/** An OBJECT IDENTIFIER: a registered name such as "commonName", or dotted text such as "2.5.4.6". */
export interface ASN1Oid {
  type: 'oid';
  oid: string;
}

/** A string whose ASN.1 type matters: an IA5String or UTF8String whose text would otherwise read back as another type. */
export interface ASN1String {
  type: 'string';
  kind: 'utf8' | 'ia5' | 'printable';
  value: string;
}

/** A naming attribute: a SET holding one SEQUENCE { OBJECT IDENTIFIER, string }. */
export interface ASN1Set {
  type: 'set';
  name: ASN1Oid;
  /** A plain string when the text's natural type is the one it was written with, otherwise the string object. */
  value: string | ASN1String;
}

/** A GeneralizedTime before the year 2050 (later ones, and every UTCTime, come back as a plain Date). */
export interface ASN1Date {
  type: 'date';
  kind: 'general';
  date: Date;
}

/** A BIT STRING: the octets after the unused-bit octet, and that count (absent when the contents were empty). */
export interface ASN1BitString {
  type: 'bitstring';
  value: NodeBuffer;
  unusedBits?: number;
}

/** A struct: elements named field_0, field_1, ... under `value` (encoding reads them from `contains`). */
export interface ASN1Struct {
  type: 'struct';
  fieldNames: string[];
  value: { [field: string]: ASN1Value };
}

/** An explicit context tag [n]: the inner TLV decoded. */
export interface ASN1ExplicitContext {
  type: 'context';
  kind: 'explicit';
  /** The tag number. */
  value: number;
  contains: ASN1Value;
}

/** An implicit (primitive) context tag [n]: the contents octets, undecoded. */
export interface ASN1ImplicitContext {
  type: 'context';
  kind: 'implicit';
  /** The tag number. */
  value: number;
  contains: ArrayBuffer;
}

export type ASN1Context = ASN1ExplicitContext | ASN1ImplicitContext;

/** The descriptive objects of decoding, told apart by `type`. */
export type ASN1Descriptor = ASN1Oid | ASN1Set | ASN1String | ASN1Date | ASN1BitString | ASN1Struct | ASN1Context;

/**
 * What `ASN1toJS` returns: BOOLEAN → boolean, INTEGER → bigint, character strings → string,
 * OCTET STRING → Buffer, UTCTime and GeneralizedTime from 2050 → Date, NULL → null,
 * SEQUENCE → array, types it does not decode → ArrayBuffer holding the whole TLV,
 * and the descriptive objects.
 */
export type ASN1Value = boolean | bigint | string | NodeBuffer | Date | null | ArrayBuffer | ASN1Value[] | ASN1Descriptor;

// ---------------------------------------------------------------------------
// Shapes that encoding accepts
// ---------------------------------------------------------------------------

/** An OBJECT IDENTIFIER by dotted text or by registered name. */
export interface OidInput {
  type: 'oid';
  oid: string;
}

/** A string written with the chosen type: PrintableString, IA5String or UTF8String. */
export interface StringInput {
  type: 'string';
  kind: 'printable' | 'ia5' | 'utf8';
  value: string;
}

/** A naming attribute SET; a plain string value takes its natural type. */
export interface SetInput {
  type: 'set';
  name: { type?: 'oid'; oid: string };
  value: string | { type?: 'string'; kind: 'printable' | 'ia5' | 'utf8'; value: string };
}

/**
 * A time of a chosen type: "utc" writes UTCTime (years 1950-2049 only), "general" GeneralizedTime;
 * any other kind, or none, picks by the year.
 */
export interface DateInput {
  type: 'date';
  kind?: 'utc' | 'general' | 'default';
  date: Date;
}

/** A BIT STRING: the octets (the bytes under any view) and the unused-bit count of the last one (0 when absent; written as given). */
export interface BitStringInput {
  type: 'bitstring';
  value: ArrayBufferView;
  unusedBits?: number | null;
}

/** A SEQUENCE with named members: `fieldNames` first (duplicates kept), then the other names of `contains`. */
export interface StructInput {
  type: 'struct';
  contains: { [field: string]: EncodableElement };
  fieldNames?: readonly string[];
}

/** An explicit context tag [value] around any value. */
export interface ExplicitContextInput {
  type: 'context';
  kind: 'explicit';
  value: number;
  contains?: EncodableElement;
}

/** An implicit context tag [value]: the contents of `contains` under a primitive identifier. */
export interface ImplicitContextInput {
  type: 'context';
  kind: 'implicit';
  value: number;
  /** An ArrayBuffer is taken as the contents octets; any other value is encoded and its header stripped. */
  contains: ArrayBuffer | EncodableElement;
}

export type ContextInput = ExplicitContextInput | ImplicitContextInput;

/** The descriptive objects of encoding, told apart by `type`. */
export type DescriptorInput =
  | OidInput
  | SetInput
  | StringInput
  | DateInput
  | BitStringInput
  | StructInput
  | ContextInput;

/**
 * What `JStoASN1` accepts: boolean → BOOLEAN, number (truncated to a 64-bit integer)
 * and bigint → INTEGER, string → PrintableString, IA5String or UTF8String by its characters,
 * a Buffer or any other view (typed array, DataView) → OCTET STRING of the bytes under it
 * (in the platform's byte order for multi-byte elements), Date → UTCTime (1950-2049) or GeneralizedTime,
 * array → SEQUENCE, null → NULL, and the descriptive objects. An ArrayBuffer is refused.
 *
 * A decoded `ASN1Value` is one of these, except for two shapes that encoding refuses:
 * an ArrayBuffer (an element of a type decoding does not read) and a decoded struct
 * (members under `value`, where encoding reads `contains`).
 */
export type EncodableValue =
  | null
  | boolean
  | number
  | bigint
  | string
  | ArrayBufferView
  | Date
  | readonly EncodableElement[]
  | DescriptorInput;

/** What a SEQUENCE element, a struct member or an explicit tag's contents may be: a value, or `undefined`, which writes nothing. */
export type EncodableElement = EncodableValue | undefined;

// ---------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------

/** The `code` of every error the module throws: "GenericFailure" for failures inside an operation, otherwise a Node-API status name. */
export type ASN1ErrorCode =
  | 'InvalidArg'
  | 'ObjectExpected'
  | 'StringExpected'
  | 'NameExpected'
  | 'FunctionExpected'
  | 'NumberExpected'
  | 'BooleanExpected'
  | 'ArrayExpected'
  | 'GenericFailure'
  | 'PendingException'
  | 'Cancelled'
  | 'EscapeCalledTwice'
  | 'HandleScopeMismatch'
  | 'CallbackScopeMismatch'
  | 'QueueFull'
  | 'Closing'
  | 'BigintExpected'
  | 'DateExpected'
  | 'ArrayBufferExpected'
  | 'DetachableArraybufferExpected'
  | 'WouldDeadlock'
  | 'NoExternalBuffersAllowed'
  | 'Unknown';

/**
 * The errors the module throws (an exception of your own code, such as a throwing getter, passes unchanged).
 * `isASN1Error` from `asn1-native/errors` tells them apart in a `catch` block.
 */
export interface ASN1Error extends Error {
  code: ASN1ErrorCode;
}

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

/** Decodes the first BER element of `data`. */
export function ASN1toJS(data: ASN1Input): ASN1Value;

/** Converts `value` to an encoder; `undefined` throws unless `allowUndefined` is true, which returns undefined. */
export function JStoASN1(value: EncodableValue, allowUndefined?: boolean | null): ASN1Encoder;
export function JStoASN1(value: undefined, allowUndefined: true): undefined;
export function JStoASN1(value: EncodableElement, allowUndefined: boolean): ASN1Encoder | undefined;

/** Reads big-endian two's-complement bytes, the bytes under any view (empty is 0n). */
export function BufferToBigInt(buffer: ArrayBufferView): bigint;

/** Parses decimal text: an optional "-", an optional "+", digits, "_" allowed after the first digit. */
export function StringToBigInt(text: string): bigint;

/** The shortest big-endian two's-complement bytes of `value`, as in DER INTEGER contents. */
export function ASN1BigIntToBuffer(value: bigint): NodeBuffer;

/** A number, read as a signed 64-bit integer (fractions dropped), as a BigInt. */
export function ASN1IntegerToBigInt(value: number): bigint;

// ---------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------

/** The bit string of `intoBitString`: `unusedBits` is always present (0 for empty contents). */
export interface ASN1BitStringValue {
  type: 'bitstring';
  value: NodeBuffer;
  unusedBits: number;
}

/** Holds one encoded value and extracts typed values from it, decoding afresh on every call. */
export class ASN1Decoder {
  constructor(data: ByteSource);
  /** Strict Base64 (standard alphabet, optional padding, no white space). */
  static fromBase64(text: string): ASN1Decoder;
  /** The bytes under any view: a Buffer, a typed array or a DataView. */
  static fromBuffer(buffer: ArrayBufferView): ASN1Decoder;
  /** Hexadecimal digits in either case, an even number of them. */
  static fromHex(text: string): ASN1Decoder;
  /** The elements of a SEQUENCE, each decoded as `ASN1toJS` does; a malformed SEQUENCE gives []. */
  intoArray(): ASN1Value[];
  intoBigInt(): bigint;
  intoBitString(): ASN1BitStringValue;
  intoBool(): boolean;
  intoBuffer(): NodeBuffer;
  intoBytes(): number[];
  intoContextTag(): ASN1Context;
  /** UTCTime or GeneralizedTime, sub-millisecond digits truncated. */
  intoDate(): Date;
  /** A signed 64-bit INTEGER as a number (precision is lost beyond 2^53). */
  intoInteger(): number;
  intoOid(): ASN1Oid;
  intoString(): string;
}

/** Holds the tree of one JavaScript value and writes it as DER. */
export class ASN1Encoder {
  /** Without a value (or with `undefined`) it holds nothing, and writes no bytes. */
  constructor(value?: EncodableElement);
  /** The DER bytes; the optional flag has no effect. */
  toBER(flag?: boolean | null): ArrayBuffer;
  /** The DER bytes as padded standard Base64. */
  toBase64(): string;
}

/** The iterator record's class; no function returns an instance and `new` throws. */
export class Asn1Iterator {
  private constructor();
  /** The number of elements, as a BigInt. */
  len(): bigint;
}

/** Registered beside `Asn1Iterator`; it has no members and `new` throws. */
export class ASN1Iterator {
  private constructor();
}
