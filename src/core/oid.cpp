#include "core/oid.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace asn1 {
namespace {

struct OidName {
  std::string_view name;
  std::string_view dotted;
  std::array<uint32_t, 12> arcs;
  size_t arc_count;
};

constexpr std::array<OidName, 14> kOidNames = {{
    {"account", "2.23.42.2.7.11", {2, 23, 42, 2, 7, 11}, 6},
    {"hash", "1.3.6.1.4.1.7391.3.2.2.1.1", {1, 3, 6, 1, 4, 1, 7391, 3, 2, 2, 1, 1}, 12},
    {"serialNumber", "2.5.4.5", {2, 5, 4, 5}, 4},
    {"sha256WithEcDSA", "1.2.840.10045.4.3.2", {1, 2, 840, 10045, 4, 3, 2}, 7},
    {"secp256r1", "1.2.840.10045.3.1.7", {1, 2, 840, 10045, 3, 1, 7}, 7},
    {"member", "2.5.4.31", {2, 5, 4, 31}, 4},
    {"sha3-256", "2.16.840.1.101.3.4.2.8", {2, 16, 840, 1, 101, 3, 4, 2, 8}, 9},
    {"secp256k1", "1.3.132.0.10", {1, 3, 132, 0, 10}, 5},
    {"sha256", "2.16.840.1.101.3.4.2.1", {2, 16, 840, 1, 101, 3, 4, 2, 1}, 9},
    {"sha3-256WithEcDSA", "2.16.840.1.101.3.4.3.10", {2, 16, 840, 1, 101, 3, 4, 3, 10}, 9},
    {"ed25519", "1.3.101.112", {1, 3, 101, 112}, 4},
    {"hashData", "2.16.840.1.101.3.3.1.3", {2, 16, 840, 1, 101, 3, 3, 1, 3}, 9},
    {"commonName", "2.5.4.3", {2, 5, 4, 3}, 4},
    {"ecdsa", "1.2.840.10045.2.1", {1, 2, 840, 10045, 2, 1}, 6},
}};

std::span<const uint32_t> arcs_of(const OidName& row) { return {row.arcs.data(), row.arc_count}; }

// The contents octets of each registered identifier, in the order of
// kOidNames, so that a decoded identifier is named before its arcs are read.
struct EncodedOid {
  std::array<uint8_t, 24> octets{};
  size_t size = 0;
};

constexpr EncodedOid encode_contents(const OidName& row) {
  EncodedOid out;
  for (size_t i = 1; i < row.arc_count; ++i) {
    uint64_t sub = i == 1 ? uint64_t{row.arcs[0]} * 40 + row.arcs[1] : row.arcs[i];
    size_t digits = 1;
    for (uint64_t rest = sub >> 7; rest; rest >>= 7) ++digits;
    for (size_t d = digits; d-- > 0;)
      out.octets[out.size++] = static_cast<uint8_t>(((sub >> (7 * d)) & 0x7F) | (d ? 0x80 : 0));
  }
  return out;
}

constexpr std::array<EncodedOid, kOidNames.size()> kEncodedOids = [] {
  std::array<EncodedOid, kOidNames.size()> out{};
  for (size_t i = 0; i < kOidNames.size(); ++i) out[i] = encode_contents(kOidNames[i]);
  return out;
}();

// Calls on_arc with each piece of a dotted text in order, each an unsigned
// 32-bit decimal with one optional leading "+", or fails with the failure of
// the first piece that does not parse: Empty, InvalidDigit, or PosOverflow
// where the digits so far pass 2^32 - 1. One scan over the text.
template <typename OnArc>
Result<void> visit_dotted(std::string_view text, OnArc&& on_arc) {
  size_t i = 0;
  while (true) {
    const size_t start = i;
    if (i < text.size() && text[i] == '+') ++i;
    const size_t digits = i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] != '.'; ++i) {
      const char c = text[i];
      if (c < '0' || c > '9') return ParseError::InvalidDigit;
      value = value * 10 + static_cast<uint64_t>(c - '0');
      if (value > UINT32_MAX) return ParseError::PosOverflow;
    }
    if (i == start) return ParseError::Empty;
    if (i == digits) return ParseError::InvalidDigit;  // a "+" alone
    on_arc(static_cast<uint32_t>(value));
    if (i == text.size()) return {};
    ++i;  // past the dot
  }
}

}  // namespace

std::optional<std::span<const uint32_t>> oid_arcs_by_name(std::string_view name) {
  for (const auto& row : kOidNames)
    if (row.name == name) return arcs_of(row);
  return std::nullopt;
}

std::optional<std::string_view> oid_name_by_arcs(std::span<const uint32_t> arcs) {
  for (const auto& row : kOidNames)
    if (std::ranges::equal(arcs_of(row), arcs)) return row.name;
  return std::nullopt;
}

std::optional<std::string_view> oid_name_by_contents(std::span<const uint8_t> contents) {
  for (size_t i = 0; i < kOidNames.size(); ++i)
    if (std::ranges::equal(std::span(kEncodedOids[i].octets.data(), kEncodedOids[i].size), contents))
      return kOidNames[i].name;
  return std::nullopt;
}

std::optional<std::string_view> oid_name_by_dotted(std::string_view dotted) {
  for (const auto& row : kOidNames)
    if (row.dotted == dotted) return row.name;
  return std::nullopt;
}

bool oid_arcs_valid(std::span<const uint32_t> arcs) { return arcs.size() >= 2 && arcs[0] <= 2; }

size_t print_dotted_into(std::span<const uint32_t> arcs, char* out) {
  char* const end = out + arcs.size() * kMaxArcText;
  char* at = out;
  for (size_t i = 0; i < arcs.size(); ++i) {
    if (i) *at++ = '.';
    // Most arcs of real identifiers have one or two digits.
    const uint32_t arc = arcs[i];
    if (arc < 10) {
      *at++ = static_cast<char>('0' + arc);
    } else if (arc < 100) {
      *at++ = static_cast<char>('0' + arc / 10);
      *at++ = static_cast<char>('0' + arc % 10);
    } else {
      at = std::to_chars(at, end, arc).ptr;
    }
  }
  return static_cast<size_t>(at - out);
}

std::string print_dotted(std::span<const uint32_t> arcs) {
  // Digits go straight into room for the longest text, cut once at the end:
  // one allocation and no capacity check per arc.
  std::string text(arcs.size() * kMaxArcText, '\0');
  text.resize(print_dotted_into(arcs, text.data()));
  return text;
}

Result<void> parse_dotted(std::string_view text, Arcs& arcs) {
  arcs.clear();
  return visit_dotted(text, [&](uint32_t arc) { arcs.push_back(arc); });
}

Result<Arcs> parse_dotted(std::string_view text) {
  Arcs arcs;
  ASN1_TRY(parse_dotted(text, arcs));
  return arcs;
}

Result<std::string> oid_text_from_arcs(std::span<const uint32_t> arcs) {
  if (!oid_arcs_valid(arcs)) return ErrorKind::UnknownOid;
  if (auto name = oid_name_by_arcs(arcs)) return std::string(*name);
  return print_dotted(arcs);
}

namespace {

// The arcs of a registered name into `arcs`; UnknownOid for any other text.
Result<void> named_arcs(std::string_view name, Arcs& arcs) {
  auto named = oid_arcs_by_name(name);
  if (!named) return ErrorKind::UnknownOid;
  arcs.assign(named->begin(), named->end());
  return {};
}

}  // namespace

Result<void> check_oid_text(std::string_view text, Arcs& arcs) {
  if (is_dotted(text)) {
    ASN1_TRY(parse_dotted(text, arcs));
    if (oid_arcs_valid(arcs)) return {};
  }
  return named_arcs(text, arcs);
}

Result<void> check_oid_text(std::string_view text) {
  Arcs arcs;
  return check_oid_text(text, arcs);
}

Result<void> oid_arcs_for_encoding(std::string_view text, Arcs& arcs) {
  if (!is_dotted(text)) return named_arcs(text, arcs);
  if (!parse_dotted(text, arcs)) return ErrorKind::UnknownOid;
  return {};
}

Result<Arcs> oid_arcs_for_encoding(std::string_view text) {
  Arcs arcs;
  ASN1_TRY(oid_arcs_for_encoding(text, arcs));
  return arcs;
}

}  // namespace asn1
