// The conversions of the four BigInt helpers, between the native forms
// their arguments are read into and the integer their results are built
// from: numbers, decimal text and big-endian two's-complement bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/bigint.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// ASN1IntegerToBigInt: exact for every signed 64-bit value, the most
// negative one included.
BigInt integer_to_big_int(int64_t number);
// StringToBigInt: decimal text by the helpers' sign and "_" rules; the
// integer-parsing failures otherwise.
[[nodiscard]] Result<BigInt> string_to_big_int(std::string_view text);
// BufferToBigInt: big-endian two's complement, leading sign octets allowed;
// empty bytes give zero.
BigInt buffer_to_big_int(std::span<const uint8_t> bytes);
// The integer of a BigInt as the host holds it: a sign and magnitude words,
// least significant first (high zero words allowed).
BigInt words_to_big_int(bool negative, std::vector<uint64_t> words);
// ASN1BigIntToBuffer: the shortest big-endian two's complement, the octets of
// DER INTEGER contents (zero gives one 00 octet).
Bytes big_int_to_buffer(const BigInt& value);

}  // namespace asn1::bridge
