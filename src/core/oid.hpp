// Object identifiers as text: the fixed table of fourteen names, dotted
// printing and parsing, and the rules each direction applies to the text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace asn1 {

using Arcs = std::vector<uint32_t>;

// Arcs of a registered name, matched exactly; empty when not registered.
std::optional<std::span<const uint32_t>> oid_arcs_by_name(std::string_view name);
// Registered name of an arc list, if it is in the table.
std::optional<std::string_view> oid_name_by_arcs(std::span<const uint32_t> arcs);
// Registered name of OBJECT IDENTIFIER contents octets, if in the table
// (valid contents encode exactly one arc list, so the octets decide).
std::optional<std::string_view> oid_name_by_contents(std::span<const uint8_t> contents);
// Registered name of a dotted text, matched byte for byte ("2.5.4.03" is not "2.5.4.3").
std::optional<std::string_view> oid_name_by_dotted(std::string_view dotted);

// A text holding a "." is dotted; anything else is treated as a name.
constexpr bool is_dotted(std::string_view text) { return text.find('.') != std::string_view::npos; }
// At least two arcs, the first 0, 1 or 2.
bool oid_arcs_valid(std::span<const uint32_t> arcs);

// The longest text of one arc: "." and the ten digits of 2^32 - 1.
inline constexpr size_t kMaxArcText = 11;
// Arcs joined by "." in decimal; no validity check.
std::string print_dotted(std::span<const uint32_t> arcs);
// The same into `out`, which has room for arcs.size() * kMaxArcText
// characters; the length written.
size_t print_dotted_into(std::span<const uint32_t> arcs, char* out);
// Each piece an unsigned 32-bit decimal with one optional "+"; fails with the
// integer-parsing failure of the first piece that does not parse.
Result<Arcs> parse_dotted(std::string_view text);
// The same into `arcs`, whose storage is reused.
Result<void> parse_dotted(std::string_view text, Arcs& arcs);

// Decoding: the name when registered, else the dotted text; UnknownOid when
// the arcs are not valid.
Result<std::string> oid_text_from_arcs(std::span<const uint32_t> arcs);
// Conversion from JavaScript: the text unchanged when it is an accepted
// dotted form or a registered name; a parse failure or UnknownOid otherwise.
Result<void> check_oid_text(std::string_view text);
// The same, handing out the arcs into `arcs`, whose storage is reused.
Result<void> check_oid_text(std::string_view text, Arcs& arcs);
// Encoding: the arcs of a dotted text or a name; UnknownOid when a piece does
// not parse or the name is not registered. Validity is not checked here.
Result<Arcs> oid_arcs_for_encoding(std::string_view text);
// The same into `arcs`, whose storage is reused.
Result<void> oid_arcs_for_encoding(std::string_view text, Arcs& arcs);

}  // namespace asn1
