// A small arbitrary-precision signed integer: a sign and 64-bit magnitude
// words, least significant first, never with high zero words.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace asn1 {

class BigInt {
 public:
  BigInt() = default;  // zero

  static BigInt from_i64(int64_t value);
  static BigInt from_u64(uint64_t magnitude, bool negative);
  // Magnitude words, least significant first.
  static BigInt from_words(std::vector<uint64_t> words, bool negative);
  // Big-endian unsigned magnitude bytes (leading zeros allowed).
  static BigInt from_be_magnitude(std::span<const uint8_t> bytes, bool negative);
  // Big-endian two's complement, as INTEGER contents; empty reads as zero.
  static BigInt from_twos_complement(std::span<const uint8_t> bytes);
  // Decimal text with the sign and "_" rules of the BigInt helpers; fails
  // with the integer-parsing messages.
  static Result<BigInt> parse_decimal(std::string_view text);

  bool is_zero() const { return words_.empty(); }
  bool is_negative() const { return negative_; }
  // Magnitude words, least significant first; empty for zero.
  const std::vector<uint64_t>& words() const { return words_; }

  // The value as int64_t when it fits; false otherwise.
  bool to_i64(int64_t& out) const;
  // The shortest big-endian two's complement (zero gives one 00 octet).
  std::vector<uint8_t> to_twos_complement() const;
  // Appends the same octets to out, sparing a temporary in the DER writer.
  void append_twos_complement(std::vector<uint8_t>& out) const;
  // The same for the value of a big-endian magnitude (leading zeros allowed)
  // and a sign, with no BigInt made.
  static void append_twos_complement(std::span<const uint8_t> magnitude, bool negative,
                                     std::vector<uint8_t>& out);
  // Number of octets to_twos_complement would give.
  size_t twos_complement_size() const;
  // Decimal text, "-" for negatives.
  std::string to_decimal() const;

  bool operator==(const BigInt&) const = default;

 private:
  void trim();
  bool negative_ = false;
  std::vector<uint64_t> words_;
};

}  // namespace asn1
