// The byte program in which the JavaScript reader (read_value.js) describes
// a caller's value, and its native reading into DER. Nothing in a program is
// trusted: every length, text and value is checked again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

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
  Oid,           // units: the identifier's text
  Set,           // an Oid, then a Text (kind inferred) or a StringObject
  StringObject,  // text kind, text value
  DateObject,    // text kind ("default" when not a string), f64 milliseconds
  BitString,     // u8 unused bits, u32 length, octets
  Struct,        // the members, then End
  Context,       // u8 explicit, u32 tag, then the contained value
  Fail,          // u8 FailReason and its operands: the reading stopped here
  PlainOid,      // text: an identifier's dotted text, which the reader found plain
  Int64,         // 64-bit two's complement: a BigInt that fits
};

constexpr uint32_t kKeptOctets = 0xFFFFFFFF;

// Why the JavaScript reader stopped, where the failure is not one of a node.
enum class FailReason : uint8_t {
  Kind,              // u8 ErrorKind
  TooDeep,           //
  Mismatch,          // text property name, u8 expected type, u8 actual type
  OptionalMismatch,  // the same, for a property that may be undefined or null
  NotArray,          //
  FieldName,         // u8 actual type of a `fieldNames` element
  NoEncoding,        // a symbol, function or external
};

// The DER of the value the program describes (nothing when the writer
// refuses it, which its encoding then reports), or the conversion's first
// failure: the one the reader stopped at, or that of the first node that
// does not stand. A program that does not follow the format fails with
// GenericFailure. Each kept byte string must be used once, in order. The
// DER is held for the caller until the next program is read on this thread.
[[nodiscard]] Result<std::optional<std::span<const uint8_t>>> encode_value_program(
    std::span<const uint8_t> program, std::span<const Bytes> kept);
// Whether the one node that `program` holds stands (the reader's `verify`).
[[nodiscard]] bool value_node_stands(std::span<const uint8_t> program);

// The range of Date milliseconds whose instants a DateTime holds.
int64_t min_date_millis();
int64_t max_date_millis();

}  // namespace asn1::addon
