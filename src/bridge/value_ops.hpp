// The format of the value program, the bytes in which the JavaScript reader
// (read_value.js) describes a caller's value for the encoder. The build
// writes these numbers into the reader wherever it names them (ValueOp.End,
// FailReason.Kind, JsType.Number), so the two sides cannot drift.
#pragma once

#include <cstdint>

namespace asn1::bridge {

// Operation codes. Each is one octet followed by its operands; lengths are
// unsigned 32-bit, numbers 64-bit doubles, all little-endian. Text is a
// length and its UTF-8 octets; units are a count and UTF-16 big-endian units.
// Octets are a length and the octets, or kKeptOctets alone for the next of
// the byte strings the reader handed over beside the program.
enum class ValueOp : uint8_t {
  End,           // closes an Array or a Struct
  Undefined,     //
  Null,          //
  True,          //
  False,         //
  Number,        // f64, converted as Node-API converts a number to int64
  BigInt,        // u8 negative, text: hexadecimal magnitude, even length
  Text,          // text: a plain string, its type inferred from its characters
  Bytes,         // u32 length, octets: an OCTET STRING
  Date,          // f64 milliseconds
  Array,         // the items, then End
  Oid,           // text: the identifier's text
  Set,           // an Oid or OidUnits, then a Text (kind inferred) or a StringObject
  StringObject,  // text kind, text value
  DateObject,    // text kind ("default" when not a string), f64 milliseconds
  BitString,     // u8 unused bits, u32 length, octets
  Struct,        // the members, then End
  Context,       // u8 explicit, u32 tag, then the contained value
  Fail,          // u8 FailReason and its operands: the reading stopped here
  OidUnits,      // units: the text of an identifier that holds a lone surrogate
  Int64,         // 64-bit two's complement: a BigInt that fits
  OidRef,        // u32: an identifier by the number the reader's check gave it
};

constexpr uint32_t kKeptOctets = 0xFFFFFFFF;

// Why the JavaScript reader stopped, where the failure is not one of a node.
enum class FailReason : uint8_t {
  Kind,              // u8 ErrorKind
  TooDeep,           //
  Mismatch,          // text property name, u8 expected JsType, u8 actual JsType
  OptionalMismatch,  // the same, for a property that may be undefined or null
  NotArray,          //
  FieldName,         // u8 actual JsType of a `fieldNames` element
  NoEncoding,        // a symbol, function or external
};

// The type of a JavaScript value, numbered as Node-API numbers napi_valuetype.
enum class JsType : uint8_t {
  Undefined,
  Null,
  Boolean,
  Number,
  String,
  Symbol,
  Object,
  Function,
  External,
  BigInt,
};

}  // namespace asn1::bridge
