#include "core/choice.hpp"

#include <gtest/gtest.h>

#include "core/decode.hpp"
#include "test_support.hpp"

namespace asn1 {
namespace {

using test::describe;
using test::hex;
using test::hex_of;
using test::outcome;

struct Row {
  const char* in_hex;
  const char* expected;
  const char* left = "";  // octets still unread, hex
};

TEST(Choice, ObjectAlternativesShareOnePosition) {
  static const Row kRows[] = {
      {"0603550403", "oid:commonName"},
      {"31 0C 30 0A 06 03 55 04 03 0C 03 61 62 63", "set:commonName=utf8:abc"},
      {"31 0C 30 0A 06 03 55 04 03 13 03 61 62 63", "set:commonName=printable:abc"},
      {"31 0C 30 0A 06 03 55 04 03 1A 03 61 62 63", "set:commonName=unknown:abc"},
      {"3180 3080 0603550403 1603616263 0000 0000", "set:commonName=ia5:abc"},
      {"030206C0", "bits:C0/6"},
      {"A003020105", "explicit0(int:5)"},
      {"80021234", "implicit0(raw:1234)"},
      // A SET of two INTEGERs is taken and rejected; nothing is left for the rest.
      {"3106020101020102", "error:MalformedData"},
      // An identifier without arcs likewise.
      {"0600", "error:MalformedData"},
      // ...but a later TLV is tried by the later alternatives.
      {"3100 0500", "implicit5(raw:)"},
      {"0600 3003 800101", "struct[true]"},
      {"0600 0603550406", "implicit6(raw:550406)"},  // Oid was already tried.
      // SET whose value is no readable string; SET with leftover elements; primitive SET.
      {"310B 3009 0603550403 0C02C328", "error:MalformedData"},
      {"310C 3008 0603550403 0C0141 0500", "error:MalformedData"},
      {"1100", "error:MalformedData"},
      // SEQUENCE with a value that is no string; SET value in a context class.
      {"310A 3008 0603550403 0201 05", "error:MalformedData"},
      {"310A 3008 0603550403 8001 41", "error:MalformedData"},
      // A primitive SEQUENCE is taken by Struct and rejected.
      {"0600 1000", "error:MalformedData"},
      // Explicit contents that do not decode.
      {"A0030C01FF", "error:MalformedData"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    const Bytes input = hex(row.in_hex);
    BerReader reader(input);
    Nesting nesting;
    EXPECT_EQ(outcome(decode_object_choice(reader, nesting), [](const ASN1Object& o) { return describe(o); }),
              row.expected);
  }
}

TEST(Choice, StructElements) {
  static const Row kRows[] = {
      {"8001FF", "true"},
      {"810105", "int:5"},
      {"8209010000000000000000", "big:18446744073709551616"},
      {"820105", "big:5"},
      {"830141", "text:A"},
      {"840141", "printable:A"},
      {"850141", "ia5:A"},
      {"860141", "utf8:A"},
      {"A707 020101 020200FF", "bytes:01FF"},
      {"A800", "array[]"},
      {"A806 8001FF 810102", "array[true,int:2]"},
      {"A905 0603550403", "oid:commonName"},
      {"8A0D3939313233313233353935395A", "utc:946684799.0"},
      {"8B0F32303234303232393132303030305A", "gen:1709208000.0"},
      {"0500", "raw:0500"},  // Unknown comes before NULL.
      {"8E00", "raw:8E00"},  // ...and before [14] NULL.
      {"0201050500", "raw:020105", "0500"},
      // [0] of two octets is taken and rejected; the next element goes on from [1].
      {"80020000 810107", "int:7"},
      {"80020000 8001FF", "raw:8001FF"},
      // [1] outside 64 bits is taken; [2] then reads the next element.
      {"8109010000000000000000 820101", "big:1"},
      // [7] with a byte above 255 as its last INTEGER leaves it out ...
      {"A707 020101 02020100", "bytes:01"},
      // ... and fails when anything follows it; [8] then sees the next element.
      {"A70A 02020100 020101 020101 A800", "array[]"},
      // [9] with anything after its object.
      {"A907 0603550403 0500 0500", "raw:0500"},
      // [11] takes no fraction.
      {"8B1332303234303232393132303030302E3132335A 0500", "raw:0500"},
      // [10] with a date that does not exist.
      {"8A0D3939303233303132303030305A 0500", "raw:0500"},
      // Nothing left to read.
      {"", "error:MalformedData"},
      {"8003", "error:MalformedData", "8003"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    const Bytes input = hex(row.in_hex);
    BerReader reader(input);
    Nesting nesting;
    EXPECT_EQ(outcome(decode_data_choice(reader, nesting), [](const ASN1Data& d) { return describe(d); }),
              row.expected);
    EXPECT_EQ(hex_of(Bytes(reader.rest().begin(), reader.rest().end())), row.left);
  }
}

TEST(Choice, SeriesEndAtTheFirstRejectedElement) {
  // A rejected last element is dropped; a rejected one in the middle hands the next
  // element to the alternatives after its own.
  EXPECT_EQ(describe(*decode(classify(hex("0600 3007 810101 80020000")))), "struct[int:1]");
  EXPECT_EQ(describe(*decode(classify(hex("0600 300A 80020000 8001FF 810102")))), "struct[raw:8001FF,int:2]");
  // A series must use up its contents: an incomplete trailing TLV fails the struct.
  EXPECT_FALSE(decode(classify(hex("0600 3005 810101 8003"))).ok());
}

TEST(Choice, NestingFailsAsMalformedData) {
  const Bytes struct_prefix = hex("0600");
  auto in_struct = [&](Bytes body) {
    Bytes out = struct_prefix;
    const Bytes wrapped = test::nest({0x30}, 1, body);
    out.insert(out.end(), wrapped.begin(), wrapped.end());
    return out;
  };
  const test::NestingRow kRows[] = {
      {"[8] x 100", in_struct(test::nest({0xA8}, 100, hex("8001FF"))), true},
      {"[8] x 100000", in_struct(test::nest({0xA8}, 100'000, hex("8001FF"))), false},
      {"[9] struct x 100000", in_struct(test::nest({0xA9, 0x30}, 100'000, hex("8001FF"))), false},
      {"indefinite [8] x 100000", in_struct(test::nest_indefinite(0xA8, 100'000, {})), false},
      {"explicit [0] in [9] x 100000", in_struct(test::nest({0xA9, 0xA0}, 100'000, hex("0500"))), false},
  };
  test::expect_nesting_rows(kRows);
}

}  // namespace
}  // namespace asn1
