// libFuzzer target over the text rules: Base64 and hex, UTF-8 validation and
// the UTF-16BE / UCS-4BE readers, the two time parsers, dotted OIDs and
// decimal big integers. Each rule is checked against a second route to the
// same answer, so a wrong result traps as surely as a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bigint.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "core/time_parse.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using asn1::fuzz::check;

using asn1::Bytes;

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Decoded padded Base64 is canonical (no leftover bits), so it re-encodes to
// the same text; unpadded text re-encodes to the same bytes.
void run_base64(std::string_view text, std::span<const uint8_t> raw) {
  if (auto bytes = asn1::base64_decode(text)) {
    const std::string again = asn1::base64_encode(*bytes);
    if (text.size() % 4 == 0) check(again == text);
    auto twice = asn1::base64_decode(again);
    check(twice && *twice == *bytes);
  }
  auto back = asn1::base64_decode(asn1::base64_encode(raw));
  check(back && std::equal(back->begin(), back->end(), raw.begin(), raw.end()));
}

void run_hex(std::string_view text) {
  auto bytes = asn1::hex_decode(text);
  if (!bytes) return;
  check(bytes->size() * 2 == text.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes->size(); ++i) {
    check((text[2 * i] | 0x20) == kDigits[(*bytes)[i] >> 4]);
    check((text[2 * i + 1] | 0x20) == kDigits[(*bytes)[i] & 15]);
  }
}

// Code points of well-formed UTF-8; nullopt for anything else. Written
// independently of the engine's validator, as the reference it is checked by.
std::optional<std::vector<uint32_t>> code_points(std::span<const uint8_t> s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = s[i];
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || s.size() - i < n) return std::nullopt;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr uint32_t kMinOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinOfLength[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += n;
  }
  return out;
}

// Well-formed UTF-8 must come back unchanged through both wide encodings.
void run_unicode(std::span<const uint8_t> data) {
  const auto points = code_points(data);
  check(asn1::is_valid_utf8(data) == points.has_value());
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (points) {
    Bytes utf16;
    Bytes ucs4;
    for (uint32_t cp : *points) {
      auto unit16 = [&utf16](uint32_t u) { utf16.insert(utf16.end(), {uint8_t(u >> 8), uint8_t(u)}); };
      if (cp >= 0x10000) {
        unit16(0xD800 + ((cp - 0x10000) >> 10));
        unit16(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        unit16(cp);
      }
      ucs4.insert(ucs4.end(), {uint8_t(cp >> 24), uint8_t(cp >> 16), uint8_t(cp >> 8), uint8_t(cp)});
    }
    auto from16 = asn1::utf16be_to_utf8(utf16);
    auto from32 = asn1::ucs4be_to_utf8(ucs4);
    check(from16 && *from16 == text);
    check(from32 && *from32 == text);
    (void)asn1::natural_string_type(text);
    // The strict test implies the lenient one.
    if (asn1::is_printable_string(text)) check(asn1::passes_printable_test(text));
  }
  if (auto wide = asn1::utf16be_to_utf8(data)) check(asn1::is_valid_utf8(bytes_of(*wide)));
  if (auto wide = asn1::ucs4be_to_utf8(data)) check(asn1::is_valid_utf8(bytes_of(*wide)));
}

// A parsed instant, written back by the DER writer's formatter, parses to the
// same millisecond.
void run_times(std::string_view text) {
  using asn1::TimePattern;
  for (TimePattern pattern :
       {TimePattern::Utc, TimePattern::Generalized, TimePattern::GeneralizedNoFraction}) {
    auto time = asn1::parse_time(text, pattern);
    if (!time) {
      check(time.failure().parse() != nullptr);
      continue;
    }
    check(time->nanos < 2'000'000'000u);
    const bool utc = pattern == TimePattern::Utc;
    auto written = utc ? asn1::utc_time_text(*time) : asn1::generalized_time_text(*time);
    if (!written) continue;
    auto again = asn1::parse_time(*written, utc ? TimePattern::Utc : TimePattern::Generalized);
    check(again.ok());
    const int64_t millis = asn1::to_unix_millis(*time);
    check(asn1::to_unix_millis(*again) == (utc ? millis - (millis % 1000 + 1000) % 1000 : millis));
  }
}

void run_oids(std::string_view text) {
  if (auto arcs = asn1::parse_dotted(text)) {
    auto again = asn1::parse_dotted(asn1::print_dotted(*arcs));
    check(again && *again == *arcs);
  }
  // Text that the conversion from JavaScript accepts always has arcs to encode.
  if (asn1::check_oid_text(text)) check(asn1::oid_arcs_for_encoding(text).ok());
  if (auto arcs = asn1::oid_arcs_for_encoding(text); arcs && asn1::oid_arcs_valid(*arcs)) {
    auto named = asn1::oid_text_from_arcs(*arcs);
    check(named && asn1::oid_arcs_for_encoding(*named).value() == *arcs);
  }
}

// Decimal and two's complement are two spellings of one value.
void run_bigint(std::string_view text, std::span<const uint8_t> raw) {
  auto same_through_both = [](const asn1::BigInt& value) {
    const Bytes octets = value.to_twos_complement();
    check(octets.size() == value.twos_complement_size());
    // Shortest form: no leading octet that only repeats the sign.
    if (octets.size() > 1)
      check(!((octets[0] == 0x00 && !(octets[1] & 0x80)) || (octets[0] == 0xFF && (octets[1] & 0x80))));
    check(asn1::BigInt::from_twos_complement(octets) == value);
    auto decimal = asn1::BigInt::parse_decimal(value.to_decimal());
    check(decimal && *decimal == value);
    int64_t small = 0;
    if (value.to_i64(small)) check(asn1::BigInt::from_i64(small) == value);
  };
  if (auto value = asn1::BigInt::parse_decimal(text)) same_through_both(*value);
  same_through_both(asn1::BigInt::from_twos_complement(raw));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::span<const uint8_t> data(bytes, size);
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  run_base64(text, data);
  run_hex(text);
  run_unicode(data);
  run_times(text);
  run_oids(text);
  run_bigint(text, data);
  return 0;
}
