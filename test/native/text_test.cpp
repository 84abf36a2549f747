#include "core/text.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace asn1 {
namespace {

using test::hex_of;

std::string decoded(Result<Bytes> bytes) {
  return test::outcome(std::move(bytes), [](const Bytes& b) { return hex_of(b); });
}

TEST(Text, Base64) {
  struct Row {
    const char* text;
    const char* expected;
  };
  static const Row kRows[] = {
      {"", ""},
      {"BQA=", "0500"},
      {"BQA", "0500"},  // Padding is optional.
      {"AgEF", "020105"},
      {"0201", "D36D35"},
      {"QQ==", "41"},
      {"QQ", "41"},
      {"+/+/", "FBFFBF"},
      // A line break, a space.
      {"BQ\nA=", "error:UnknownStringFormat"},
      {"BQ A=", "error:UnknownStringFormat"},
      // A lone symbol in the last group.
      {"B", "error:UnknownStringFormat"},
      {"QUJDR", "error:UnknownStringFormat"},
      // Non-zero leftover bits.
      {"020105", "error:UnknownStringFormat"},
      {"QR==", "error:UnknownStringFormat"},
      // "=" followed by more symbols; padding that does not complete the group.
      {"QQ==QQ==", "error:UnknownStringFormat"},
      {"QQ=", "error:UnknownStringFormat"},
      // Too much padding; padding after one symbol.
      {"QQ===", "error:UnknownStringFormat"},
      {"Q===", "error:UnknownStringFormat"},
      // The URL-safe alphabet is not accepted.
      {"-_-_", "error:UnknownStringFormat"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(decoded(base64_decode(row.text)), row.expected);
  }
}

TEST(Text, Base64EncodeRoundTrips) {
  const Bytes bytes = test::hex("00102030405060708090A0B0C0D0E0F0FF");
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const std::span<const uint8_t> prefix(bytes.data(), n);
    const std::string text = base64_encode(prefix);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(*base64_decode(text), Bytes(prefix.begin(), prefix.end()));
  }
  EXPECT_EQ(base64_encode(test::hex("0500")), "BQA=");
  EXPECT_EQ(base64_encode(test::hex("41")), "QQ==");
}

TEST(Text, Hex) {
  struct Row {
    const char* text;
    const char* expected;
  };
  static const Row kRows[] = {
      {"", ""},
      {"020105", "020105"},
      {"0c03616263", "0C03616263"},
      {"aBcD", "ABCD"},
      // Odd length.
      {"02010", "error:UnknownStringFormat"},
      // Not a hex digit.
      {"0G", "error:UnknownStringFormat"},
      {"0 ", "error:UnknownStringFormat"},
      {"G0", "error:UnknownStringFormat"},
      {"00ff0x", "error:UnknownStringFormat"},
      {"\xFF"
       "0",
       "error:UnknownStringFormat"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(decoded(hex_decode(row.text)), row.expected);
  }
  // Appending leaves what was there, and only that on failure.
  Bytes out{1, 2};
  EXPECT_FALSE(hex_decode_into("00zz", out).ok());
  EXPECT_EQ(out, (Bytes{1, 2}));
  EXPECT_TRUE(hex_decode_into("0aFF", out).ok());
  EXPECT_EQ(out, (Bytes{1, 2, 0x0A, 0xFF}));
}

TEST(Text, Utf8Validation) {
  struct Row {
    const char* in_hex;
    bool valid;
  };
  static const Row kRows[] = {
      {"", true},
      {"616263", true},
      {"C3A9", true},
      {"E282AC", true},
      {"F09F9880", true},
      {"F48FBFBF", true},  // U+10FFFF.
      // A lone continuation octet; a lead octet cut short.
      {"80", false},
      {"C3", false},
      // Overlong forms.
      {"C0AF", false},
      {"E080AF", false},
      {"F08082AC", false},
      // A surrogate; above U+10FFFF; a lead octet that never starts a character.
      {"EDA080", false},
      {"F4908080", false},
      {"FF", false},
      // A continuation octet that is not one.
      {"E2282C", false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    EXPECT_EQ(is_valid_utf8(test::hex(row.in_hex)), row.valid);
  }
}

TEST(Text, StringTypes) {
  struct Row {
    const char* text;
    bool lenient;
    bool strict;
    StringType natural;
    StringType inferred;
  };
  constexpr auto P = StringType::Printable;
  constexpr auto I = StringType::Ia5;
  constexpr auto U = StringType::Utf8;
  static const Row kRows[] = {
      {"", true, true, P, P},
      {"abc", true, true, P, P},
      {"Alice Smith (CA), 1+1=2 ?:/.-'", true, true, P, P},
      {"a@b", false, false, I, I},  // "@" is outside the PrintableString set.
      {"\x01", true, false, P, I},  // Skipped leading control character.
      {"  abc", true, true, P, P},
      {"\xC3\xA9", true, false, P, U},  // A leading U+00E9 is skipped ...
      {"\xC3\xA9"
       "a",
       true, false, P, U},
      {"a\xC3\xA9", false, false, U, U},  // ... but not a later one.
      {"a*", false, false, I, I},
      // Eight characters a step, the last step overlapping: a character
      // outside the set is found in every place.
      {"abcdefg*", false, false, I, I},
      {"*bcdefgh", false, false, I, I},
      {"abcdefgh*", false, false, I, I},
      {"abcdefghijklmn*p", false, false, I, I},
      {"abcdefghijklmnopq", true, true, P, P},
      {"abcdefghijklmnop\xC3\xA9", false, false, U, U},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(passes_printable_test(row.text), row.lenient);
    EXPECT_EQ(is_printable_string(row.text), row.strict);
    EXPECT_EQ(natural_string_type(row.text), row.natural);
    EXPECT_EQ(infer_string_kind(row.text), row.inferred);
  }
}

}  // namespace
}  // namespace asn1
