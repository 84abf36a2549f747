#include "core/ber_reader.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace asn1 {
namespace {

using test::hex;
using test::hex_of;

struct TlvRow {
  const char* in_hex;
  bool ok;
  uint32_t tag = 0;  // number, any class
  bool constructed = false;
  const char* contents = "";  // hex
  size_t whole = 0;           // octets taken
};

TEST(BerReader, Delimiting) {
  static const TlvRow kRows[] = {
      {"020105", true, 2, false, "05", 3},
      {"02010500", true, 2, false, "05", 3},  // Trailing octets are not taken.
      // Non-minimal lengths: long form for a short length, leading zeros.
      {"02810105", true, 2, false, "05", 4},
      {"02840000000105", true, 2, false, "05", 7},
      {"0200", true, 2, false, "", 2},
      {"1F810100", true, 129, false, "", 4},              // High-tag-number form.
      {"3F8FFFFFFF7F00", true, 0xFFFFFFFF, true, "", 7},  // Largest 32-bit tag number.
      {"30800201050000", true, 16, true, "020105", 7},    // Indefinite length.
      {"30803080000000000500", true, 16, true, "30800000", 8},
      {"A0800000", true, 0, true, "", 4},
      {"A10302010500", true, 1, true, "020105", 5},  // Context class, constructed, short length.
      // The longest short length, past the input.
      {"047F41", false},
      // Indefinite length with a primitive identifier.
      {"02800201050000", false},
      // 0xFF is a reserved length octet.
      {"02FF05", false},
      // Length runs past the input.
      {"020201", false},
      // 2**32 - 1 length on a short input.
      {"3084FFFFFFFF", false},
      // Length octets that overflow any size.
      {"3089010000000000000000", false},
      // Length octets announced but missing.
      {"308201", false},
      // Identifier alone, no length octet.
      {"02", false},
      // Empty input.
      {"", false},
      // High tag number cut short.
      {"1F81", false},
      // High tag number above 32 bits.
      {"1F908080808000", false},
      // Indefinite length without its end-of-contents octets.
      {"3080020105", false},
      // An element inside indefinite contents runs past the input.
      {"308002050000", false},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    const Bytes input = hex(row.in_hex);
    auto tlv = parse_tlv(input);
    ASSERT_EQ(tlv.ok(), row.ok);
    if (!row.ok) continue;
    EXPECT_EQ(tlv->tag.number, row.tag);
    EXPECT_EQ(tlv->constructed, row.constructed);
    EXPECT_EQ(hex_of(Bytes(tlv->contents.begin(), tlv->contents.end())), row.contents);
    EXPECT_EQ(tlv->whole.size(), row.whole);
  }
}

TEST(BerReader, MatchingTagTakesTheTlvMismatchLeavesIt) {
  const Bytes input = hex("0500 020105");
  BerReader reader(input);
  EXPECT_FALSE(reader.read_tagged(universal(2)).ok());
  EXPECT_EQ(reader.rest().size(), 5u);
  EXPECT_FALSE(reader.read_tagged(context(5)).ok());  // Same number, other class.
  ASSERT_TRUE(reader.read_tagged(universal(5)).ok());
  auto child = reader.read_tagged(universal(2));
  ASSERT_TRUE(child.ok());
  EXPECT_TRUE(reader.empty());
  // A child reader sees exactly the contents of its parent.
  BerReader inner(child->contents);
  EXPECT_FALSE(inner.read_any().ok());
}

TEST(BerReader, IndefiniteNestingIsBounded) {
  EXPECT_TRUE(parse_tlv(test::nest_indefinite(0xA0, kMaxDepth, {})).ok());
  EXPECT_FALSE(parse_tlv(test::nest_indefinite(0xA0, kMaxDepth + 1, {})).ok());
  EXPECT_FALSE(parse_tlv(test::nest_indefinite(0x30, 100'000, {})).ok());
}

TEST(BerReader, SegmentedStrings) {
  struct Row {
    const char* in_hex;
    const char* contents;  // nullptr: rejected
  };
  static const Row kRows[] = {
      {"0403414243", "414243"},
      {"2480040141040242430000", "414243"},
      {"2408040141 2403040142", "4142"},
      {"2480 2480040141 0000 040142 0000", "4142"},
      {"2406040141040142", "4142"},
      {"2400", ""},
      // A segment must be an OCTET STRING.
      {"2403020141", nullptr},
      // Leftover octets that are not a whole segment.
      {"240404014100", nullptr},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    const Bytes input = hex(row.in_hex);
    auto tlv = parse_tlv(input);
    Bytes out;
    const bool ok = tlv && append_string_contents(*tlv, out).ok();
    ASSERT_EQ(ok, row.contents != nullptr);
    if (ok) {
      EXPECT_EQ(hex_of(out), row.contents);
    }
  }
  // Definite-length segments nested deeper than kMaxDepth.
  const Bytes deep = test::nest({0x24}, kMaxDepth + 1, hex("040141"));
  auto tlv = parse_tlv(deep);
  ASSERT_TRUE(tlv.ok());
  Bytes out;
  EXPECT_FALSE(append_string_contents(*tlv, out).ok());
}

}  // namespace
}  // namespace asn1
