/*
 * Checks BigInt's conversions between decimal text, big-endian two's-complement octets and
 * int64_t. Fixed tables pin exact results at the edges of each form, with octets spelled as hex
 * text that hex and unhex translate. The random test then only compares conversions with one
 * another, so the tables are what tie them to known values.
 */
#include "core/bigint.hpp"

#include <gtest/gtest.h>

#include <random>

namespace asn1 {
namespace {

// The digits come out in lower case, so the hex text in kTwosRows must be lower case to compare
// equal.
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::vector<uint8_t> unhex(std::string_view text) {
  std::vector<uint8_t> out;
  // Testing i + 1 keeps the loop from starting on empty text and drops an odd last digit.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}

struct DecimalRow {
  const char* text;
  bool ok;
  // Holds the canonical decimal text if ok is true, otherwise the exact display text of the
  // failure.
  const char* decimal_or_error;
};

// Underscores are skipped once a digit has come, so "1__0_" gives 10 while "_1" and "-_1" fail. A
// sign with nothing after it reports an empty string, not an invalid digit.
const DecimalRow kDecimalRows[] = {
    {"123", true, "123"},
    {"-123", true, "-123"},
    {"+123", true, "123"},
    {"1_000", true, "1000"},
    {"1__0_", true, "10"},
    {"007", true, "7"},
    {"-0", true, "0"},
    {"-_1", false, "invalid digit found in string"},
    {"18446744073709551616", true, "18446744073709551616"},
    {"-340282366920938463463374607431768211456", true, "-340282366920938463463374607431768211456"},
    // Signs: one "-" then one "+" at most, never two of a kind.
    {"_1", false, "invalid digit found in string"},
    {"1_a", false, "invalid digit found in string"},
    {" 1", false, "invalid digit found in string"},
    {"1 ", false, "invalid digit found in string"},
    {"0x10", false, "invalid digit found in string"},
    {"--1", false, "invalid digit found in string"},
    {"-+1", false, "invalid digit found in string"},
    {"+-1", false, "invalid digit found in string"},
    {"++1", false, "invalid digit found in string"},
    {"1\xc3\xa9", false, "invalid digit found in string"},
    {"", false, "cannot parse integer from empty string"},
    {"+", false, "cannot parse integer from empty string"},
    {"-", false, "cannot parse integer from empty string"},
};

TEST(BigIntDecimal, ParsesByTheSignAndUnderscoreRules) {
  for (const auto& row : kDecimalRows) {
    SCOPED_TRACE(row.text);
    auto parsed = BigInt::parse_decimal(row.text);
    // The assertion leaves the test on a mismatch, before the branches below read a value or
    // failure that is not there.
    ASSERT_EQ(parsed.ok(), row.ok);
    if (row.ok)
      EXPECT_EQ(parsed->to_decimal(), row.decimal_or_error);
    else
      EXPECT_EQ(parsed.failure().display(), row.decimal_or_error);
  }
}

TEST(BigIntDecimal, NegativeZeroIsZero) {
  auto zero = BigInt::parse_decimal("-000");
  ASSERT_TRUE(zero.ok());
  EXPECT_TRUE(zero->is_zero());
  EXPECT_FALSE(zero->is_negative());
}

struct TwosRow {
  const char* decimal;
  const char* hex;
};

// Rows sit where the octet count changes: 128 needs "0080" because "80" alone reads as -128, and
// -129 is "ff7f", 65407 - 65536.
const TwosRow kTwosRows[] = {
    {"0", "00"},
    {"127", "7f"},
    {"128", "0080"},
    {"255", "00ff"},
    {"-1", "ff"},
    {"-128", "80"},
    {"-129", "ff7f"},
    {"-32768", "8000"},
    {"-32769", "ff7fff"},
    {"18446744073709551616", "010000000000000000"},
    {"-9223372036854775808", "8000000000000000"},
    {"9223372036854775808", "008000000000000000"},
    {"-18446744073709551616", "ff0000000000000000"},
};

TEST(BigIntTwosComplement, MinimalOctetsBothWays) {
  for (const auto& row : kTwosRows) {
    SCOPED_TRACE(row.decimal);
    auto value = BigInt::parse_decimal(row.decimal);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(hex(value->to_twos_complement()), row.hex);
    EXPECT_EQ(value->twos_complement_size(), std::string_view(row.hex).size() / 2);
    EXPECT_EQ(BigInt::from_twos_complement(unhex(row.hex)), *value);
  }
}

TEST(BigIntTwosComplement, ReadsNonMinimalAndEmptyInput) {
  EXPECT_TRUE(BigInt::from_twos_complement({}).is_zero());
  EXPECT_EQ(BigInt::from_twos_complement(unhex("000001")).to_decimal(), "1");
  EXPECT_EQ(BigInt::from_twos_complement(unhex("00ff")).to_decimal(), "255");
  // The first ff only repeats the sign, so this equals "ff7f".
  EXPECT_EQ(BigInt::from_twos_complement(unhex("ffff7f")).to_decimal(), "-129");
}

TEST(BigIntConversions, Int64Boundaries) {
  for (int64_t v : {int64_t{0}, int64_t{-5}, INT64_MIN, INT64_MAX}) {
    SCOPED_TRACE(v);
    // Starts at a value outside the list, so a to_i64 that returns true without storing is caught.
    int64_t back = 1;
    EXPECT_TRUE(BigInt::from_i64(v).to_i64(back));
    EXPECT_EQ(back, v);
    EXPECT_EQ(BigInt::from_i64(v).to_decimal(), std::to_string(v));
  }
  int64_t ignored;
  EXPECT_FALSE(BigInt::parse_decimal("9223372036854775808")->to_i64(ignored));
  EXPECT_FALSE(BigInt::parse_decimal("-9223372036854775809")->to_i64(ignored));
}

TEST(BigIntProperty, RandomValuesRoundTripThroughBytesAndText) {
  // The fixed seed repeats the same values on every run.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> bytes(1 + rng() % 300);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    BigInt value = BigInt::from_twos_complement(bytes);
    auto minimal = value.to_twos_complement();
    // Random input may begin with a redundant sign octet, as in 00 05, so the minimal form can be
    // shorter but not longer.
    ASSERT_LE(minimal.size(), bytes.size());
    ASSERT_EQ(BigInt::from_twos_complement(minimal), value);
    auto reparsed = BigInt::parse_decimal(value.to_decimal());
    ASSERT_TRUE(reparsed.ok());
    ASSERT_EQ(*reparsed, value);
  }
}

}  // namespace
}  // namespace asn1
