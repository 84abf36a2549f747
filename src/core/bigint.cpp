/*
 * Converts arbitrary-size signed integers between native words, big-endian two's complement octets
 * and decimal text. Input from words, octets or text is gathered as an unsigned magnitude with a
 * separate sign, then passed through trim(), so each value has one representation. Octet output
 * complements the magnitude only after it is appended, while decimal output repeatedly divides a
 * copy. Decimal work in both directions goes 19 digits at a time.
 */
#include "core/bigint.hpp"

#include <algorithm>

namespace asn1 {
namespace {

// The largest power of ten that fits in 64 bits, so a 19-digit chunk and its scale each fit one
// word.
constexpr uint64_t kTen19 = 10'000'000'000'000'000'000ull;

// words = words * factor + addend, in place.
void multiply_add(std::vector<uint64_t>& words, uint64_t factor, uint64_t addend) {
  unsigned __int128 carry = addend;
  for (auto& word : words) {
    // Cannot overflow 128 bits: even (2^64-1)^2 + (2^64-1) is below 2^128.
    unsigned __int128 product = static_cast<unsigned __int128>(word) * factor + carry;
    word = static_cast<uint64_t>(product);
    carry = product >> 64;
  }
  // Zero stays an empty vector when the addend is 0, so leading zero digits add no words.
  if (carry) words.push_back(static_cast<uint64_t>(carry));
}

// words /= divisor in place; returns the remainder.
uint64_t divide_small(std::vector<uint64_t>& words, uint64_t divisor) {
  unsigned __int128 rem = 0;
  // Goes from the most significant word down; rem stays below divisor, so each quotient fits 64
  // bits.
  for (size_t i = words.size(); i-- > 0;) {
    unsigned __int128 cur = (rem << 64) | words[i];
    words[i] = static_cast<uint64_t>(cur / divisor);
    rem = cur % divisor;
  }
  while (!words.empty() && words.back() == 0) words.pop_back();
  return static_cast<uint64_t>(rem);
}

// Replaces big-endian bytes by their two's complement (invert, add one).
void negate_bytes(std::span<uint8_t> bytes) {
  bool carry = true;
  for (size_t i = bytes.size(); i-- > 0;) {
    uint8_t inverted = static_cast<uint8_t>(~bytes[i]);
    bytes[i] = static_cast<uint8_t>(inverted + (carry ? 1 : 0));
    // The carry passes only through octets that were 00: 01 00 becomes FF 00.
    carry = carry && inverted == 0xFF;
  }
}

}  // namespace

// Defaulted equality, is_zero() and to_i64() rely on this form: no high zero words, and no
// negative zero.
void BigInt::trim() {
  while (!words_.empty() && words_.back() == 0) words_.pop_back();
  if (words_.empty()) negative_ = false;
}

BigInt BigInt::from_u64(uint64_t magnitude, bool negative) {
  BigInt out;
  if (magnitude) out.words_.push_back(magnitude);
  out.negative_ = negative && magnitude;
  return out;
}

BigInt BigInt::from_words(std::vector<uint64_t> words, bool negative) {
  BigInt out;
  out.words_ = std::move(words);
  out.negative_ = negative;
  out.trim();
  return out;
}

BigInt BigInt::from_i64(int64_t value) {
  // Unsigned negation keeps the most negative value exact (2^63).
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return from_u64(magnitude, value < 0);
}

BigInt BigInt::from_be_magnitude(std::span<const uint8_t> bytes, bool negative) {
  BigInt out;
  out.words_.assign((bytes.size() + 7) / 8, 0);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Bit position counted from the least significant end: with nine bytes, bytes[0] lands at bit
    // 64, the low end of words_[1].
    size_t bit = (bytes.size() - 1 - i) * 8;
    out.words_[bit / 64] |= static_cast<uint64_t>(bytes[i]) << (bit % 64);
  }
  out.negative_ = negative;
  out.trim();
  return out;
}

BigInt BigInt::from_twos_complement(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes[0] < 0x80) return from_be_magnitude(bytes, false);
  std::vector<uint8_t> magnitude(bytes.begin(), bytes.end());
  // Works on a copy, since the input is read-only. FF becomes 01, read as -1; 80 stays 80, read as
  // -128.
  negate_bytes(magnitude);
  return from_be_magnitude(magnitude, true);
}

Result<BigInt> BigInt::parse_decimal(std::string_view text) {
  bool negative = false;
  // "-+5" keeps its minus here and then fails as an invalid digit; a lone "-" ends up Empty.
  if (text.size() >= 1 && text[0] == '-' && !(text.size() >= 2 && text[1] == '+')) {
    negative = true;
    text.remove_prefix(1);
  }
  if (!text.empty() && text[0] == '+' && !(text.size() >= 2 && text[1] == '+')) text.remove_prefix(1);
  if (text.empty()) return ParseError::Empty;
  // An underscore may not lead the digits, but later ones are skipped wherever they stand, even at
  // the end.
  if (text[0] == '_') return ParseError::InvalidDigit;

  BigInt out;
  uint64_t chunk = 0;
  uint64_t scale = 1;
  for (char c : text) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return ParseError::InvalidDigit;
    chunk = chunk * 10 + static_cast<uint64_t>(c - '0');
    scale *= 10;
    if (scale == kTen19) {
      multiply_add(out.words_, scale, chunk);
      chunk = 0;
      scale = 1;
    }
  }
  // Adds the last, shorter chunk; scale is still 1 when the digit count is a multiple of 19.
  if (scale > 1) multiply_add(out.words_, scale, chunk);
  out.negative_ = negative;
  out.trim();
  return out;
}

bool BigInt::to_i64(int64_t& out) const {
  if (words_.empty()) {
    out = 0;
    return true;
  }
  if (words_.size() > 1) return false;
  uint64_t magnitude = words_[0];
  if (!negative_) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    out = static_cast<int64_t>(magnitude);
    return true;
  }
  // Negatives reach one further, to 2^63, which the wrapping subtraction below turns into
  // INT64_MIN.
  if (magnitude > (static_cast<uint64_t>(INT64_MAX) + 1)) return false;
  out = static_cast<int64_t>(0 - magnitude);
  return true;
}

size_t BigInt::twos_complement_size() const {
  if (words_.empty()) return 1;
  uint64_t top = words_.back();
  size_t top_bytes = 8;
  while (top_bytes > 1 && (top >> ((top_bytes - 1) * 8)) == 0) --top_bytes;
  size_t size = (words_.size() - 1) * 8 + top_bytes;
  uint8_t first = static_cast<uint8_t>(top >> ((top_bytes - 1) * 8));
  if (first < 0x80) return size;
  // -2^(8k-1): first octet exactly 80 and every other octet zero needs no pad.
  bool rest_zero = (top & ~(uint64_t{0xFF} << ((top_bytes - 1) * 8))) == 0 &&
                   std::all_of(words_.begin(), words_.end() - 1, [](uint64_t w) { return w == 0; });
  // 128 needs two octets (00 80), -128 one (80), and -129 two (FF 7F).
  return negative_ && first == 0x80 && rest_zero ? size : size + 1;
}

void BigInt::append_twos_complement(std::vector<uint8_t>& out) const {
  std::vector<uint8_t> magnitude(words_.size() * 8);
  for (size_t i = 0; i < magnitude.size(); ++i)
    magnitude[magnitude.size() - 1 - i] = static_cast<uint8_t>(words_[i / 8] >> ((i % 8) * 8));
  append_twos_complement(magnitude, negative_, out);
}

// `magnitude` must not view `out`, whose storage may move as it grows.
void BigInt::append_twos_complement(std::span<const uint8_t> magnitude, bool negative,
                                    std::vector<uint8_t>& out) {
  while (!magnitude.empty() && magnitude[0] == 0) magnitude = magnitude.subspan(1);
  if (magnitude.empty()) {
    out.push_back(0);
    return;
  }
  // A pad octet keeps the sign bit clear, except for -2^(8k-1): first octet
  // exactly 80 and every other octet zero.
  const bool rest_zero =
      std::all_of(magnitude.begin() + 1, magnitude.end(), [](uint8_t b) { return b == 0; });
  const bool pad = magnitude[0] >= 0x80 && !(negative && magnitude[0] == 0x80 && rest_zero);
  const size_t start = out.size();
  if (pad) out.push_back(0);
  out.insert(out.end(), magnitude.begin(), magnitude.end());
  // Complements only the octets appended here, pad included: 00 81 becomes FF 7F for -129.
  if (negative) negate_bytes(std::span(out).subspan(start));
}

std::vector<uint8_t> BigInt::to_twos_complement() const {
  std::vector<uint8_t> out;
  append_twos_complement(out);
  return out;
}

std::string BigInt::to_decimal() const {
  if (words_.empty()) return "0";
  std::vector<uint64_t> rest = words_;
  std::vector<uint64_t> chunks;
  while (!rest.empty()) chunks.push_back(divide_small(rest, kTen19));
  std::string text = negative_ ? "-" : "";
  text += std::to_string(chunks.back());
  for (size_t i = chunks.size() - 1; i-- > 0;) {
    std::string part = std::to_string(chunks[i]);
    // Inner chunks regain the leading zeros to_string drops: 10^19 splits into 1 and 0, and the 0
    // must print as 19 zeros.
    text.append(19 - part.size(), '0');
    text += part;
  }
  return text;
}

}  // namespace asn1
