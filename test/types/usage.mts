// Type-checked by `npm test` (tsc --noEmit --strict): every export used as
// documented, and lines that must not compile marked @ts-expect-error.
import asn1, {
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
} from 'asn1-native';
import type {
  ASN1Value,
  ASN1Descriptor,
  ASN1Context,
  ASN1ErrorCode,
  EncodableValue,
  EncodableElement,
  DescriptorInput,
  StructInput,
} from 'asn1-native';
import { isASN1Error, ASN1ErrorCodes } from 'asn1-native/errors';

// Decoding: every input form, and narrowing on `type`.
const inputs = [null, 'BQA=', '020105', [5, 0], Buffer.from([5, 0]), new ArrayBuffer(2), new Uint8Array(2),
  new DataView(new ArrayBuffer(2))] as const;
for (const input of inputs) ASN1toJS(input);

function describe(value: ASN1Value): string {
  if (value === null) return 'null';
  if (typeof value === 'bigint') return `${value}n`;
  if (typeof value === 'boolean' || typeof value === 'string') return String(value);
  if (Buffer.isBuffer(value)) return value.toString('hex');
  if (value instanceof Date) return value.toISOString();
  if (value instanceof ArrayBuffer) return `raw ${value.byteLength}`;
  if (Array.isArray(value)) return `[${value.map(describe).join(', ')}]`;
  switch (value.type) {
    case 'oid':
      return value.oid;
    case 'set':
      return `${value.name.oid}=${typeof value.value === 'string' ? value.value : value.value.value}`;
    case 'string':
      return `${value.kind}:${value.value}`;
    case 'date':
      return value.date.toISOString();
    case 'bitstring':
      return `${value.value.toString('hex')}/${value.unusedBits ?? 0}`;
    case 'struct':
      return value.fieldNames.map((name) => describe(value.value[name])).join(' ');
    case 'context':
      return value.kind === 'explicit' ? describe(value.contains) : `[${value.value}] ${value.contains.byteLength}`;
  }
}
describe(ASN1toJS('3006020101020102'));

const context: ASN1Context = new ASN1Decoder([0xa0, 0x03, 0x02, 0x01, 0x05]).intoContextTag();
if (context.kind === 'implicit') {
  const contents: ArrayBuffer = context.contains;
  void contents;
}

// Encoding: plain values and every descriptive object.
const described: DescriptorInput[] = [
  { type: 'oid', oid: 'commonName' },
  { type: 'set', name: { oid: '2.5.4.3' }, value: 'Alice' },
  { type: 'set', name: { type: 'oid', oid: 'commonName' }, value: { kind: 'utf8', value: 'Alice' } },
  { type: 'string', kind: 'ia5', value: 'a@b' },
  { type: 'date', kind: 'utc', date: new Date(0) },
  { type: 'date', date: new Date(0) },
  { type: 'bitstring', value: Buffer.from([0xf0]), unusedBits: 4 },
  { type: 'struct', contains: { a: 1, b: 'x' }, fieldNames: ['b'] },
  { type: 'context', kind: 'explicit', value: 0, contains: 2n },
  { type: 'context', kind: 'implicit', value: 1, contains: new ArrayBuffer(1) },
];
const value: EncodableValue = [true, 5, 10n ** 30n, 'text', Buffer.alloc(1), new Date(), null, undefined, described];
const der: ArrayBuffer = JStoASN1(value).toBER();
const views: ArrayBuffer[] = [new Uint8Array(1), new Uint16Array(1), new DataView(new ArrayBuffer(1))]
  .map((view) => JStoASN1(view).toBER());
const element: EncodableElement = undefined;

const base64: string = new ASN1Encoder(value).toBase64();
const nothing: undefined = JStoASN1(undefined, true);
const maybe: ASN1Encoder | undefined = JStoASN1(value, false);
new ASN1Encoder().toBER(null);
void [der, views, element, base64, nothing, maybe];

// The top-level type names what JStoASN1 takes, so a wrapper needs no cast.
function encode(input: EncodableValue): ArrayBuffer {
  return JStoASN1(input).toBER();
}
encode({ type: 'oid', oid: 'commonName' });

// The round trip takes one cast: decoding may give an ArrayBuffer (an undecoded type) or a struct,
// which encoding refuses; a certificate or key decodes to neither.
const again: ArrayBuffer = JStoASN1(ASN1toJS(Buffer.from(der)) as EncodableValue).toBER();
void again;

// The decoder's methods.
const decoder = ASN1Decoder.fromHex('020105');
const results: [bigint, boolean, Buffer, number[], Date, number, string, ASN1Value[]] = [
  decoder.intoBigInt(),
  decoder.intoBool(),
  decoder.intoBuffer(),
  decoder.intoBytes(),
  decoder.intoDate(),
  decoder.intoInteger(),
  decoder.intoString(),
  decoder.intoArray(),
];
const bits: number = ASN1Decoder.fromBase64('AwIEoA==').intoBitString().unusedBits;
const oid: string = ASN1Decoder.fromBuffer(Buffer.from('0603550403', 'hex')).intoOid().oid;
void [results, bits, oid];

// BigInt helpers.
const integers: bigint[] = [
  BufferToBigInt(Buffer.from([0xff])),
  StringToBigInt('-1_000'),
  ASN1IntegerToBigInt(-5),
  BufferToBigInt(ASN1BigIntToBuffer(-129n)),
];
void integers;

// The type guard narrows a caught error's code to the documented codes.
try {
  StringToBigInt('');
} catch (error) {
  if (isASN1Error(error)) {
    const code: ASN1ErrorCode = error.code;
    const message: string = error.message;
    // @ts-expect-error a Node.js error code is none of the module's codes
    if (error.code === 'ERR_INVALID_ARG_TYPE') throw error;
    void [code, message];
  }
  // @ts-expect-error without the guard the caught value is unknown
  void error.code;
}
const codes: readonly ASN1ErrorCode[] = ASN1ErrorCodes;
void codes;

// The default export is the whole module; the iterator classes exist.
const same: typeof ASN1toJS = asn1.ASN1toJS;
const classes: [typeof Asn1Iterator, typeof ASN1Iterator] = [Asn1Iterator, ASN1Iterator];
void [same, classes];

// Lines that must not compile.
// @ts-expect-error a number is no byte source
ASN1toJS(5);
// @ts-expect-error a decoded struct has its members under `value`; encoding reads `contains`
const wrongStruct: StructInput = { type: 'struct', fieldNames: [], value: {} };
// @ts-expect-error an unknown descriptive type
JStoASN1({ type: 'integer', value: 5 });
// @ts-expect-error a bit string's value is a Buffer, not an array of numbers
JStoASN1({ type: 'bitstring', value: [0xf0] });
// @ts-expect-error a context kind is "explicit" or "implicit"
JStoASN1({ type: 'context', kind: 'tagged', value: 0, contains: null });
// @ts-expect-error `undefined` needs allowUndefined = true
JStoASN1(undefined);
// @ts-expect-error an undefined top-level value is refused, as JStoASN1 refuses it
encode(undefined);
// @ts-expect-error an ArrayBuffer is no OCTET STRING for encoding (only an implicit tag takes one as contents)
JStoASN1(new ArrayBuffer(1));
// @ts-expect-error a decoded value may hold what encoding refuses, so the round trip needs the cast above
JStoASN1(ASN1toJS(der));
// @ts-expect-error a symbol cannot be encoded
JStoASN1(Symbol('x'));
// @ts-expect-error intoInteger returns a number, not a bigint
const notBig: bigint = decoder.intoInteger();
// @ts-expect-error StringToBigInt takes text
StringToBigInt(5);
// @ts-expect-error BufferToBigInt takes a Buffer
BufferToBigInt([1, 2]);
// @ts-expect-error the iterator classes cannot be constructed
new Asn1Iterator();
// @ts-expect-error toBER's flag is a boolean
JStoASN1(1).toBER(1);
// @ts-expect-error decoding can yield a bigint, so a value is not always a descriptive object
const onlyObjects: ASN1Descriptor = ASN1toJS('020105');
void [wrongStruct, notBig, onlyObjects];
