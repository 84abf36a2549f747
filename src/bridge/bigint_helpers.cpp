/*
 * Hands each conversion to BigInt, which does all the arithmetic and checking. Decimal text is the
 * one input that can be refused, so it alone returns a Result.
 */
#include "bridge/bigint_helpers.hpp"

#include <utility>

namespace asn1::bridge {

BigInt integer_to_big_int(int64_t number) { return BigInt::from_i64(number); }

Result<BigInt> string_to_big_int(std::string_view text) { return BigInt::parse_decimal(text); }

BigInt buffer_to_big_int(std::span<const uint8_t> bytes) { return BigInt::from_twos_complement(bytes); }

BigInt words_to_big_int(bool negative, std::vector<uint64_t> words) {
  return BigInt::from_words(std::move(words), negative);
}

Bytes big_int_to_buffer(const BigInt& value) { return value.to_twos_complement(); }

}  // namespace asn1::bridge
