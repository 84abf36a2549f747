// libFuzzer target over the conversions of the BigInt helpers: the input is
// read at once as two's-complement bytes (BufferToBigInt), as decimal text
// (StringToBigInt), as a signed 64-bit number (ASN1IntegerToBigInt) and as
// the sign and words a host BigInt is read from (ASN1BigIntToBuffer). Each
// conversion, and each round trip between bytes, integer, text and number,
// is checked against a reference that works digit by digit on big-endian
// byte strings, sharing nothing with the word arithmetic it checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/bigint_helpers.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using asn1::BigInt;
using asn1::Bytes;
using asn1::fuzz::check;

// A magnitude as big-endian octets with no leading zero; empty for zero.
using Magnitude = std::vector<uint8_t>;

Magnitude trimmed(std::span<const uint8_t> octets) {
  auto first = std::find_if(octets.begin(), octets.end(), [](uint8_t b) { return b != 0; });
  return Magnitude(first, octets.end());
}

// Inverts every octet and adds one, carrying from the last octet.
void negate(std::vector<uint8_t>& octets) {
  for (auto& b : octets) b = static_cast<uint8_t>(~b);
  for (size_t i = octets.size(); i-- > 0;)
    if (++octets[i] != 0) break;
}

struct Signed {
  bool negative = false;
  Magnitude magnitude;
};

// Big-endian two's complement read as a sign and a magnitude.
Signed read_twos(std::span<const uint8_t> octets) {
  if (octets.empty() || octets[0] < 0x80) return {false, trimmed(octets)};
  std::vector<uint8_t> copy(octets.begin(), octets.end());
  negate(copy);
  return {true, trimmed(copy)};
}

// The shortest two's complement: a positive value whose top bit is set takes
// a 00 in front, and a negative one does unless it is -2^(8k-1).
Bytes write_twos(const Signed& value) {
  Magnitude octets = value.magnitude;
  if (octets.empty()) return {0x00};
  const bool power =
      octets[0] == 0x80 && std::all_of(octets.begin() + 1, octets.end(), [](uint8_t b) { return b == 0; });
  if (value.negative ? octets[0] > 0x80 || (octets[0] == 0x80 && !power) : octets[0] >= 0x80)
    octets.insert(octets.begin(), 0x00);
  if (value.negative) negate(octets);
  return octets;
}

// Decimal by repeated division by ten.
std::string decimal(const Signed& value) {
  Magnitude rest = value.magnitude;
  std::string digits;
  while (!rest.empty()) {
    unsigned remainder = 0;
    for (auto& b : rest) {
      const unsigned current = remainder * 256 + b;
      b = static_cast<uint8_t>(current / 10);
      remainder = current % 10;
    }
    digits += static_cast<char>('0' + remainder);
    rest = trimmed(rest);
  }
  if (digits.empty()) return "0";
  if (value.negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// The helpers' decimal rules, read as they are written: a "-" not followed
// by "+" makes the value negative, then a "+" not followed by "+" is dropped;
// "_" is skipped anywhere but first. A failure is its message.
std::variant<std::string, Signed> parse(std::string_view text) {
  size_t at = 0;
  bool negative = false;
  if (text.starts_with('-') && !text.substr(1).starts_with('+')) negative = true, at = 1;
  if (text.substr(at).starts_with('+') && !text.substr(at + 1).starts_with('+')) ++at;
  if (at == text.size()) return std::string("cannot parse integer from empty string");
  if (text[at] == '_') return std::string("invalid digit found in string");
  Magnitude magnitude;
  for (char c : text.substr(at)) {
    if (c == '_') continue;
    if (c < '0' || c > '9') return std::string("invalid digit found in string");
    unsigned carry = static_cast<unsigned>(c - '0');
    for (size_t i = magnitude.size(); i-- > 0;) {
      const unsigned current = magnitude[i] * 10u + carry;
      magnitude[i] = static_cast<uint8_t>(current);
      carry = current >> 8;
    }
    if (carry) magnitude.insert(magnitude.begin(), static_cast<uint8_t>(carry));
    magnitude = trimmed(magnitude);
  }
  return Signed{negative && !magnitude.empty(), std::move(magnitude)};
}

// The words a host BigInt is built from: least significant first, no high
// zero word, and a sign only for a value that is not zero.
void built_as(const BigInt& value, const Signed& expected) {
  Magnitude from_words;
  for (size_t i = value.words().size(); i-- > 0;)
    for (int shift = 56; shift >= 0; shift -= 8)
      from_words.push_back(static_cast<uint8_t>(value.words()[i] >> shift));
  check(value.words().empty() || value.words().back() != 0);
  check(trimmed(from_words) == expected.magnitude && value.is_negative() == expected.negative);
}

// One value through every conversion and back.
void round_trips(const BigInt& value, const Signed& expected) {
  built_as(value, expected);
  const Bytes octets = asn1::bridge::big_int_to_buffer(value);
  check(octets == write_twos(expected));
  check(asn1::bridge::buffer_to_big_int(octets) == value);
  const std::string text = value.to_decimal();
  check(text == decimal(expected));
  auto again = asn1::bridge::string_to_big_int(text);
  check(again && *again == value);
  int64_t number = 0;
  if (value.to_i64(number)) check(asn1::bridge::integer_to_big_int(number) == value);
}

void run_bytes(std::span<const uint8_t> octets) {
  round_trips(asn1::bridge::buffer_to_big_int(octets), read_twos(octets));
}

void run_text(std::string_view text) {
  auto value = asn1::bridge::string_to_big_int(text);
  auto expected = parse(text);
  if (auto* message = std::get_if<std::string>(&expected)) {
    check(!value && value.failure().display() == *message);
    return;
  }
  check(value.ok());
  round_trips(*value, std::get<Signed>(expected));
}

void run_number(std::span<const uint8_t> octets) {
  if (octets.size() < 8) return;
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits = bits << 8 | octets[i];
  const int64_t number = static_cast<int64_t>(bits);
  const BigInt value = asn1::bridge::integer_to_big_int(number);
  check(value.to_decimal() == std::to_string(number));
  round_trips(value, read_twos(octets.first(8)));
}

// Words as the host hands them over may carry high zero words.
void run_words(std::span<const uint8_t> octets) {
  if (octets.empty()) return;
  const bool negative = octets[0] & 1;
  const std::span<const uint8_t> body = octets.subspan(1, (octets.size() - 1) / 8 * 8);
  std::vector<uint64_t> words;
  for (size_t at = body.size(); at >= 8; at -= 8) {
    uint64_t word = 0;
    for (size_t i = at - 8; i < at; ++i) word = word << 8 | body[i];
    words.push_back(word);
  }
  Signed expected{negative, trimmed(body)};
  expected.negative = negative && !expected.magnitude.empty();
  round_trips(asn1::bridge::words_to_big_int(negative, std::move(words)), expected);
}

}  // namespace

// Long enough for several words and every carry between them; the reference
// is quadratic, and longer inputs would only slow the search.
constexpr size_t kMaxInput = 80;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size = std::min(size, kMaxInput);
  const std::span<const uint8_t> octets(data, size);
  run_bytes(octets);
  run_text(std::string_view(reinterpret_cast<const char*>(data), size));
  run_number(octets);
  run_words(octets);
  return 0;
}
