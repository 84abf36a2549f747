// Text rules shared by decoding and encoding: strict Base64 and hex, UTF-8
// validation and conversion from UTF-16/UCS-4, and the string-type tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1 {

// Standard-alphabet Base64 with optional "=" padding only at the end of a last
// group of at least two symbols; no white space, no lone last symbol, zero
// leftover bits. UnknownStringFormat otherwise.
[[nodiscard]] Result<Bytes> base64_decode(std::string_view text);
// Standard alphabet, padded to a multiple of four, no line breaks.
std::string base64_encode(std::span<const uint8_t> bytes);
// An even number of hex digits in either case, first digit high;
// UnknownStringFormat otherwise.
[[nodiscard]] Result<Bytes> hex_decode(std::string_view text);
// The same appended to `out`, which is left as it was on failure.
[[nodiscard]] Result<void> hex_decode_into(std::string_view text, Bytes& out);

// Well-formed UTF-8: no overlong forms, surrogates or code points above U+10FFFF.
bool is_valid_utf8(std::span<const uint8_t> bytes);
// BMPString contents (UTF-16 big-endian) as UTF-8; MalformedData for an odd
// length or a lone surrogate.
[[nodiscard]] Result<std::string> utf16be_to_utf8(std::span<const uint8_t> bytes);
// UniversalString contents (UCS-4 big-endian) as UTF-8; MalformedData for a
// length not a multiple of four, a surrogate or a code point above U+10FFFF.
[[nodiscard]] Result<std::string> ucs4be_to_utf8(std::span<const uint8_t> bytes);

// The lenient printable test: leading characters outside U+0021..U+007E are
// skipped, then every character must be in the PrintableString set.
bool passes_printable_test(std::string_view text);
// Every character in the PrintableString set; the empty text passes.
bool is_printable_string(std::string_view text);

// The three string types a plain text is given, by universal tag number.
enum class StringType : uint8_t { Utf8 = 12, Printable = 19, Ia5 = 22 };

// Printable when the lenient test passes, else UTF-8 when a character is above
// U+007F, else IA5.
StringType natural_string_type(std::string_view text);
// The same for a text already known to be all ASCII or not.
StringType natural_string_type(std::string_view text, bool ascii);
// The same decision with the strict printable test, for encoding.
StringType infer_string_kind(std::string_view text);

// A kind that a descriptive string names: the type it writes and the texts
// it accepts (all of them when `accepts` is null).
struct StringKind {
  std::string_view name;
  StringType type;
  bool (*accepts)(std::string_view text);
};
// "printable" (the PrintableString set), "utf8" (any text) and "ia5" (ASCII),
// compared exactly.
std::span<const StringKind> string_kinds();
// The kind of that name; null when none is.
const StringKind* string_kind_named(std::string_view name);

}  // namespace asn1
