// Value parsing of the universal types from an already delimited TLV; the
// tag is the caller's business. Shared by the content routines and CHOICE.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/ber_reader.hpp"
#include "core/bigint.hpp"
#include "core/model.hpp"
#include "core/result.hpp"
#include "core/time_parse.hpp"

namespace asn1 {

// Exactly one contents octet, non-zero is true; MalformedData otherwise.
[[nodiscard]] Result<bool> boolean_value(const Tlv& tlv);
// Two's complement contents (empty is 0, redundant sign octets allowed);
// MalformedData when constructed or outside the signed 64-bit range.
[[nodiscard]] Result<int64_t> integer_i64_value(const Tlv& tlv);
// The same without a range limit.
[[nodiscard]] Result<BigInt> integer_big_value(const Tlv& tlv);
// Contents (primitive or segmented) that must be UTF-8; MalformedData otherwise.
[[nodiscard]] Result<std::string> utf8_text_value(const Tlv& tlv);
// Contents of a character string of universal tag `tag` as UTF-8: BMPString
// from UTF-16BE, UniversalString from UCS-4BE, the rest validated as UTF-8.
[[nodiscard]] Result<std::string> character_string_value(const Tlv& tlv, uint32_t tag);
// OCTET STRING contents, primitive or segmented.
[[nodiscard]] Result<Bytes> octet_string_value(const Tlv& tlv);
// Unused-bit octet and bits; empty contents give neither. Segments are BIT
// STRINGs, only the last with unused bits; MalformedData otherwise.
[[nodiscard]] Result<BitStringValue> bit_string_value(const Tlv& tlv);
// Arcs of X.690 subidentifiers, each within 32 bits, into `room`, which
// must hold at least one more arc than the contents have octets (every
// octet ends at most one arc, the first two); the count. MalformedData for
// bad subidentifiers, UnknownOid for fewer than two arcs or a first arc past 2.
[[nodiscard]] Result<size_t> oid_arcs_from_contents(ByteView contents, std::span<uint32_t> room);
// Room for the arcs of any real identifier without an allocation.
inline constexpr size_t kInlineOidArcs = 32;
// Arcs of X.690 subidentifiers, each within 32 bits, as name or dotted text;
// MalformedData for bad subidentifiers, UnknownOid for fewer than two arcs.
[[nodiscard]] Result<OidValue> object_identifier_value(const Tlv& tlv);
// UTF-8 contents parsed by `pattern`; MalformedData for contents that are not
// UTF-8, else the parse failure.
[[nodiscard]] Result<DateTime> time_value(const Tlv& tlv, TimePattern pattern);

}  // namespace asn1
