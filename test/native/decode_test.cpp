#include "core/decode.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace asn1 {
namespace {

using test::describe;
using test::hex;
using test::outcome;

std::string decoded(const Bytes& input) {
  return outcome(decode(classify(input)), [](const ASN1Data& d) { return describe(d); });
}

TEST(Decode, ByKind) {
  struct Row {
    const char* in_hex;
    const char* expected;
  };
  static const Row kRows[] = {
      {"010105", "true"},
      {"010100", "false"},
      // BOOLEAN contents must be exactly one octet.
      {"01020000", "error:MalformedData"},
      {"0100", "error:MalformedData"},
      {"0200", "int:0"},
      {"0201FF", "int:-1"},
      {"02097FFFFFFFFFFFFFFFFF", "big:2361183241434822606847"},
      {"020900FFFFFFFFFFFFFFFF", "big:18446744073709551615"},
      {"0209FF8000000000000000", "int:-9223372036854775808"},  // Redundant sign octet.
      {"0209010000000000000000", "big:18446744073709551616"},
      // INTEGER length runs past the input.
      {"020201", "error:MalformedData"},
      {"050100", "null"},  // NULL contents are not looked at.
      {"", "null"},
      {"0C02C3A9", "utf8:\xC3\xA9"},
      // UTF8String contents that are not UTF-8.
      {"0C01FF", "error:MalformedData"},
      {"1303616263", "printable:abc"},
      {"1603616263", "ia5:abc"},
      {"1A03616263", "text:abc"},
      // TeletexString, VideotexString and GraphicString are not read.
      {"140141", "error:UnknownStringFormat"},
      {"150141", "error:UnknownStringFormat"},
      {"190141", "error:UnknownStringFormat"},
      {"1E020041", "text:A"},                     // BMPString is UTF-16BE.
      {"1E04D83DDE00", "text:\xF0\x9F\x98\x80"},  // Surrogate pair.
      {"1C0400000041", "text:A"},                 // UniversalString is UCS-4BE.
      {"1C040001F600", "text:\xF0\x9F\x98\x80"},
      // BMPString of odd length.
      {"1E0300410A", "error:MalformedData"},
      // BMPString with a lone high surrogate, and a lone low one.
      {"1E02D83D", "error:MalformedData"},
      {"1E02DE00", "error:MalformedData"},
      // UniversalString: a length not a multiple of four, a surrogate, above U+10FFFF.
      {"1C03000041", "error:MalformedData"},
      {"1C040000D800", "error:MalformedData"},
      {"1C0400110000", "error:MalformedData"},
      {"0400", "bytes:"},
      {"04021234", "bytes:1234"},
      {"2480040141000000", "raw:24800401410000"},  // 0x24 is kept whole, as Unknown.
      {"170D3939313233313233353935395A", "utc:946684799.0"},
      {"170D3439313233313233353935395A", "utc:2524607999.0"},
      {"170D3530303130313030303030305A", "utc:-631152000.0"},  // YY >= 50 is 19YY.
      {"180F32303234303232393132303030305A", "gen:1709208000.0"},
      {"181332303234303232393132303030302E3132335A", "gen:1709208000.123000000"},
      // UTCTime without seconds.
      {"170B393931323331323335395A", "error:input contains invalid characters"},
      // UTCTime whose contents are not UTF-8.
      {"170DFF39313233313233353935395A", "error:MalformedData"},
      {"3006020101020102", "array[int:1,int:2]"},
      {"30800201010000", "array[int:1]"},
      {"3000", "array[]"},
      // A SEQUENCE cut short, or with leftover octets, is an empty array.
      {"30030201", "array[]"},
      {"30040201050F", "array[]"},
      {"3003020105FF", "array[int:5]"},  // Octets after the TLV are ignored.
      // The first failing element fails the whole SEQUENCE.
      {"30030C01FF", "error:MalformedData"},
      {"060355040"
       "3",
       "oid:commonName"},
      {"31 0C 30 0A 06 03 55 04 03 0C 03 61 62 63", "set:commonName=utf8:abc"},
      {"A003020105", "explicit0(int:5)"},
      {"800212 34", "implicit0(raw:1234)"},
      {"0D00", "raw:0D00"},
      {"0D05", "error:MalformedData"},  // Unknown, but not a whole TLV.
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    EXPECT_EQ(decoded(hex(row.in_hex)), row.expected);
  }
}

TEST(Decode, ContentRoutinesIgnoreTheRecordedKind) {
  const Bytes boolean = hex("0101FF");
  EXPECT_FALSE(read_integer_i64(boolean).ok());
  EXPECT_FALSE(read_octet_string(boolean).ok());
  EXPECT_TRUE(*read_boolean(hex("010101")));
  EXPECT_EQ(*read_integer_i64(hex("02 09 00 7F FF FF FF FF FF FF FF")), INT64_MAX);
  // 2**64 does not fit the signed 64-bit routine.
  EXPECT_FALSE(read_integer_i64(hex("0209010000000000000000")).ok());
  EXPECT_EQ(read_integer_big(hex("0209010000000000000000"))->to_decimal(), "18446744073709551616");
  EXPECT_EQ(*read_octet_string(hex("2480 0401 41 0401 42 0000")), hex("4142"));

  // A context-class or non-string record is no character string.
  EXPECT_TRUE(read_character_string(hex("8001 41"), 0, TagClass::Context)
                  .failure()
                  .is_kind(ErrorKind::UnknownStringFormat));
  EXPECT_TRUE(read_character_string(hex("0500"), 5, TagClass::Universal)
                  .failure()
                  .is_kind(ErrorKind::UnknownStringFormat));
  EXPECT_EQ(*read_character_string(hex("1B0141"), 27, TagClass::Universal), "A");

  auto time = read_time(hex("170D3730303130313030303030305A"));
  ASSERT_TRUE(time.ok());
  EXPECT_EQ(time->value, (DateTime{0, 0}));
  EXPECT_FALSE(time->generalized);
  EXPECT_TRUE(read_time({}).failure().is_kind(ErrorKind::MalformedData));
  EXPECT_EQ(read_time(hex("181432303234303232393132303030302E313233395A"))->value.nanos, 123'900'000u);

  EXPECT_EQ(*read_any(hex("3080 0500 0000 FF")), hex("308005000000"));
}

TEST(Decode, BitStrings) {
  struct Row {
    const char* in_hex;
    const char* expected;
  };
  static const Row kRows[] = {
      {"030206C0", "bits:C0/6"},
      {"030204F0", "bits:F0/4"},
      {"0300", "bits:/-"},      // Empty contents: no bits, no count.
      {"0301FF", "bits:/255"},  // The count is not range-checked.
      {"2380 03020041 030204F0 0000", "bits:41F0/4"},
      // A segment other than the last with unused bits.
      {"2308 030204F0 03020041", "error:MalformedData"},
      // A segment without its unused-bit octet.
      {"2302 0300", "error:MalformedData"},
      // Not a BIT STRING.
      {"0401FF", "error:MalformedData"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    EXPECT_EQ(outcome(read_bit_string(hex(row.in_hex)),
                      [](const BitStringValue& v) { return describe(ASN1Object{v}); }),
              row.expected);
  }
}

TEST(Decode, ObjectIdentifiers) {
  struct Row {
    const char* in_hex;
    const char* expected;
  };
  static const Row kRows[] = {
      {"060355040"
       "3",
       "oid:commonName"},
      {"0603550406", "oid:2.5.4.6"},
      {"06022A03", "oid:1.2.3"},
      {"06072A8648CE3D02"
       "01",
       "oid:ecdsa"},
      {"060100", "oid:0.0"},
      {"06028100", "oid:2.48"},
      {"06058FFFFFFF7F", "oid:2.4294967215"},
      {"0605908080804F", "oid:2.4294967295"},  // First subidentifier above 32 bits, arcs fit.
      {"0607558FFFFFFF7F"
       "01",
       "oid:2.5.4294967295.1"},
      // An arc above 32 bits.
      {"0606559080808000", "error:MalformedData"},
      // Second arc of "2.x" above 32 bits.
      {"06059080808050", "error:MalformedData"},
      // No arcs.
      {"0600", "error:UnknownOid"},
      // Last subidentifier cut short.
      {"06025581", "error:MalformedData"},
      // Subidentifier padded with a leading 0x80.
      {"0603558004", "error:MalformedData"},
      // Constructed encoding.
      {"26030601"
       "00",
       "error:MalformedData"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    EXPECT_EQ(outcome(read_object_identifier(hex(row.in_hex)),
                      [](const OidValue& v) { return describe(ASN1Object{v}); }),
              row.expected);
  }
}

TEST(Decode, SequenceSplitDecodesLazily) {
  const Bytes input = hex("3009 020101 0C01FF 020102");
  auto split = split_sequence(input);
  ASSERT_TRUE(split.ok());
  SequenceIterator& iterator = *split;
  ASSERT_EQ(iterator.count, 3u);
  auto first = next_element(iterator);
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ(describe(**first), "int:1");
  EXPECT_FALSE(next_element(iterator).ok());  // The bad element fails when it is taken.
  auto third = next_element(iterator);
  ASSERT_TRUE(third.ok() && third->has_value());
  auto end = next_element(iterator);
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
  EXPECT_EQ(iterator.position, 3u);
  // Primitive tag 16 and other types split into nothing.
  EXPECT_EQ(split_sequence(hex("1003020105"))->count, 0u);
  EXPECT_EQ(split_sequence(hex("0500"))->count, 0u);
  EXPECT_EQ(split_sequence({})->count, 0u);
  // Too deep to delimit is refused rather than read as empty.
  EXPECT_FALSE(split_sequence(test::nest_indefinite(0x30, kMaxDepth + 1, {})).ok());
  const Bytes deep_element = test::nest({0x30}, 1, test::nest_indefinite(0x30, kMaxDepth + 1, {}));
  EXPECT_FALSE(split_sequence(deep_element).ok());
}

TEST(Decode, ContextReader) {
  struct Row {
    const char* in_hex;
    const char* expected;
  };
  static const Row kRows[] = {
      {"A003020105", "explicit0(int:5)"},
      {"80021234", "implicit0(raw:1234)"},
      {"3003020105", "implicit16(raw:020105)"},  // 0x30 counts as primitive.
      {"A18002010500"
       "00",
       "explicit1(int:5)"},                   // End-of-contents octets are ignored.
      {"A000", "explicit0(null)"},            // Empty explicit contents read as NULL.
      {"BF1F03020105", "explicit31(int:5)"},  // High tag number: the first octet's number.
      {"6203020105", "explicit2(int:5)"},
      {"3080020105"
       "0000",
       "implicit16(raw:0201050000)"},
      // Explicit contents that do not decode.
      {"A0030C01FF", "error:UknownContext"},
      // No complete TLV.
      {"A00402", "error:MalformedData"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    EXPECT_EQ(outcome(read_context(hex(row.in_hex)),
                      [](ContextValue& v) { return describe(ASN1Object{std::move(v)}); }),
              row.expected);
  }
}

TEST(Decode, NestingIsBounded) {
  struct Row {
    const char* name;
    Bytes input;
    bool ok;
  };
  const Row kRows[] = {
      {"SEQUENCE x 200", test::nest({0x30}, 200, hex("0500")), true},
      {"SEQUENCE x 100000", test::nest({0x30}, 100'000, hex("0500")), false},
      {"indefinite SEQUENCE x 100000", test::nest_indefinite(0x30, 100'000, hex("0500")), false},
      {"explicit [0] x 100", test::nest({0xA0}, 100, hex("0500")), true},
      {"explicit [0] x 100000", test::nest({0xA0}, 100'000, hex("0500")), false},
      {"indefinite explicit [0] x 100000", test::nest_indefinite(0xA0, 100'000, {}), false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    auto result = decode(classify(row.input));
    EXPECT_EQ(result.ok(), row.ok);
    if (!row.ok) {
      EXPECT_TRUE(result.failure().is_kind(ErrorKind::MalformedData));
    }
  }
}

}  // namespace
}  // namespace asn1
