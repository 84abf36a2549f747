// A decoded tree flattened into one byte program that a small JavaScript
// materialiser turns into the result objects: building JS values one
// Node-API call at a time costs several times more than building them in JS.
#pragma once

#include <cstdint>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Operation codes of the program. Each is one octet followed by its operands;
// lengths and counts are unsigned 32-bit, numbers are 64-bit doubles, all
// little-endian. Text is a length and its UTF-8 octets.
enum class FlatOp : uint8_t {
  Null,          //
  Undefined,     //
  True,          //
  False,         //
  SafeInteger,   // f64: a BigInt of an integer within 2^53
  HexInteger,    // u8 negative, text: hexadecimal magnitude
  Text,          // text: a plain string
  StringObject,  // text kind, text value: { type: "string", kind, value }
  Buffer,        // u32 length, octets
  ArrayBuffer,   // u32 length, octets
  Array,         // u32 count, then the elements
  Date,          // f64 milliseconds
  DateObject,    // u8 has kind, [text kind], f64 milliseconds
  Oid,           // text
  Set,           // text oid, then the value (Text or StringObject)
  BitString,     // u8 has count, u8 count, u32 length, octets
  Struct,        // u32 count, then the elements
  Context,       // text kind, f64 tag, then the contained value
};

// Appends the program of a decoded node: its JavaScript shape decided here,
// so that the materialiser never fails. Fails like the conversion itself
// (a naming attribute whose value kind has no string type, a tree nested
// deeper than kMaxDepth).
[[nodiscard]] Result<void> flatten(const ASN1Data& node, Bytes& program);
// Appends the head of an array whose `count` elements are flattened next.
void append_array_header(Bytes& program, uint32_t count);

}  // namespace asn1::addon
