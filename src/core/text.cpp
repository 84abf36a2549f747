// Base64, hex, UTF-8 and printable-set rules.
#include "core/text.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/universal_tags.hpp"

namespace asn1 {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotBase64 = 0xFF;

constexpr std::array<uint8_t, 256> make_base64_values() {
  std::array<uint8_t, 256> values{};
  for (auto& v : values) v = kNotBase64;
  for (size_t i = 0; i < kBase64Alphabet.size(); ++i)
    values[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
  return values;
}
constexpr std::array<uint8_t, 256> kBase64Values = make_base64_values();

// The two characters of each 12 bits, so that three octets take two
// lookups: the first character in the first octet of the pair.
constexpr std::array<std::array<char, 2>, 4096> kBase64Pairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kBase64Alphabet[i >> 6], kBase64Alphabet[i & 0x3F]};
  return pairs;
}();

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// hex_value as a table, for decoding long texts: -1 for a non-digit.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  for (size_t c = 0; c < values.size(); ++c) values[c] = static_cast<int8_t>(hex_value(static_cast<char>(c)));
  return values;
}();

constexpr bool printable_by_rule(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view(" '()+,-./:=?").find(static_cast<char>(c)) != std::string_view::npos;
}

// The rule above as a table: every decoded name passes through it.
constexpr std::array<bool, 256> kPrintableSet = [] {
  std::array<bool, 256> set{};
  for (size_t c = 0; c < set.size(); ++c) set[c] = printable_by_rule(static_cast<unsigned char>(c));
  return set;
}();

constexpr bool in_printable_set(unsigned char c) { return kPrintableSet[c]; }

// Eight characters a step with one branch, as names are mostly longer; the
// last step overlaps those before it.
bool all_eight_in_printable_set(const unsigned char* c) {
  return in_printable_set(c[0]) & in_printable_set(c[1]) & in_printable_set(c[2]) & in_printable_set(c[3]) &
         in_printable_set(c[4]) & in_printable_set(c[5]) & in_printable_set(c[6]) & in_printable_set(c[7]);
}

bool all_in_printable_set(std::string_view text) {
  const auto* c = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  if (n < 8) {
    for (size_t at = 0; at < n; ++at)
      if (!in_printable_set(c[at])) return false;
    return true;
  }
  for (size_t at = 0; at + 8 < n; at += 8)
    if (!all_eight_in_printable_set(c + at)) return false;
  return all_eight_in_printable_set(c + n - 8);
}

bool has_non_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  return false;
}

StringType string_type_by(bool printable, bool ascii) {
  if (printable) return StringType::Printable;
  return ascii ? StringType::Ia5 : StringType::Utf8;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr bool is_surrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

Result<Bytes> base64_decode(std::string_view text) {
  size_t symbols = text.size();
  // Padding: at most two "=" at the very end, completing a group of four.
  size_t padding = 0;
  while (padding < 2 && symbols > 0 && text[symbols - 1] == '=') {
    --symbols;
    ++padding;
  }
  if (padding > 0 && text.size() % 4 != 0) return ErrorKind::UnknownStringFormat;
  if (symbols % 4 == 1) return ErrorKind::UnknownStringFormat;  // A lone symbol carries no byte.

  Bytes out;
  out.reserve(symbols / 4 * 3 + 2);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < symbols; ++i) {
    const uint8_t v = kBase64Values[static_cast<unsigned char>(text[i])];
    if (v == kNotBase64) return ErrorKind::UnknownStringFormat;  // "=" inside the text too.
    acc = (acc << 6) | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  if (acc != 0) return ErrorKind::UnknownStringFormat;  // Non-zero leftover bits.
  return out;
}

std::string base64_encode(std::span<const uint8_t> bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  // Through pointers of their own: a character stored through the string
  // could change its data pointer as far as the compiler knows, which would
  // be loaded again for the next.
  const uint8_t* in = bytes.data();
  const uint8_t* const whole_end = in + bytes.size() / 3 * 3;
  char* at = out.data();
  for (; in != whole_end; in += 3, at += 4) {
    const uint32_t group = uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
    std::memcpy(at, kBase64Pairs[group >> 12].data(), 2);
    std::memcpy(at + 2, kBase64Pairs[group & 0xFFF].data(), 2);
  }
  // The last one or two octets, padded: the '=' are in place already.
  const size_t left = bytes.size() % 3;
  if (left > 0) {
    const uint32_t group = uint32_t{in[0]} << 16 | (left == 2 ? uint32_t{in[1]} << 8 : 0);
    at[0] = kBase64Alphabet[group >> 18];
    at[1] = kBase64Alphabet[(group >> 12) & 0x3F];
    if (left == 2) at[2] = kBase64Alphabet[(group >> 6) & 0x3F];
  }
  return out;
}

Result<Bytes> hex_decode(std::string_view text) {
  Bytes out;
  ASN1_TRY(hex_decode_into(text, out));
  return out;
}

Result<void> hex_decode_into(std::string_view text, Bytes& out) {
  if (text.size() % 2 != 0) return ErrorKind::UnknownStringFormat;
  const size_t start = out.size(), n = text.size() / 2;
  out.resize(start + n);
  // Through pointers of their own: each octet stored through out[] could
  // move the vector's, which would be loaded again for the next.
  uint8_t* to = out.data() + start;
  const auto* from = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < n; ++i) {
    const int high = kHexValues[from[2 * i]], low = kHexValues[from[2 * i + 1]];
    if ((high | low) < 0) {
      out.resize(start);
      return ErrorKind::UnknownStringFormat;
    }
    to[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return {};
}

bool is_valid_utf8(std::span<const uint8_t> bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII, the usual text, eight octets at a time.
    constexpr uint64_t kHighBits = 0x8080808080808080;
    uint64_t word;
    while (i + sizeof word <= bytes.size() &&
           (std::memcpy(&word, bytes.data() + i, sizeof word), !(word & kHighBits)))
      i += sizeof word;
    if (i == bytes.size()) break;
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (extra > bytes.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const uint8_t next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || is_surrogate(cp)) return false;
    i += extra + 1;
  }
  return true;
}

Result<std::string> utf16be_to_utf8(std::span<const uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return ErrorKind::MalformedData;
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t unit = static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return ErrorKind::MalformedData;  // Lone low surrogate.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 4 > bytes.size()) return ErrorKind::MalformedData;
      const uint32_t low = static_cast<uint32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
      if (low < 0xDC00 || low > 0xDFFF) return ErrorKind::MalformedData;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    append_utf8(out, unit);
  }
  return out;
}

Result<std::string> ucs4be_to_utf8(std::span<const uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return ErrorKind::MalformedData;
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t cp =
        static_cast<uint32_t>(bytes[i]) << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3];
    if (cp > 0x10FFFF || is_surrogate(cp)) return ErrorKind::MalformedData;
    append_utf8(out, cp);
  }
  return out;
}

bool passes_printable_test(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const auto c = static_cast<unsigned char>(text[start]);
    if (c >= 0x21 && c <= 0x7E) break;
    ++start;  // Bytes of a character above U+007E are all >= 0x80, so skipping by byte is exact.
  }
  return all_in_printable_set(text.substr(start));
}

bool is_printable_string(std::string_view text) { return all_in_printable_set(text); }

StringType natural_string_type(std::string_view text) {
  return natural_string_type(text, !has_non_ascii(text));
}

StringType natural_string_type(std::string_view text, bool ascii) {
  return string_type_by(passes_printable_test(text), ascii);
}

// The ASCII scan only when the printable test fails.
StringType infer_string_kind(std::string_view text) {
  const bool printable = is_printable_string(text);
  return string_type_by(printable, printable || !has_non_ascii(text));
}

namespace {

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

// The kind texts are the tags' own.
constexpr StringKind kStringKinds[] = {
    {string_kind_of(kTagPrintableString), StringType::Printable, is_printable_string},
    {string_kind_of(kTagUtf8String), StringType::Utf8, nullptr},
    {string_kind_of(kTagIa5String), StringType::Ia5, is_ascii},
};

}  // namespace

std::span<const StringKind> string_kinds() { return kStringKinds; }

const StringKind* string_kind_named(std::string_view name) {
  for (const auto& kind : kStringKinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

}  // namespace asn1
