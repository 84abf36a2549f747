#include "addon/flat_decode.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "addon/flat_tree.hpp"
#include "core/limits.hpp"
#include "test_support.hpp"

namespace asn1::addon {
namespace {

// Decodes `der` straight into a program and through the tree, which both
// succeed or fail as `decodes` says, alike.
void expect_as_tree(const Bytes& der, bool decodes) {
  FlatProgram direct_program(der.size()), tree_program(der.size());
  Nesting nesting;
  const Result<void> direct = decode_flat(classify_view(der), nesting, direct_program);
  auto tree = decode_record(classify_view(der));
  const Result<void> flattened = tree ? tree_program.add(*tree) : Result<void>(tree.failure());
  ASSERT_EQ(direct.ok(), decodes);
  ASSERT_EQ(flattened.ok(), decodes);
  if (!decodes) {
    EXPECT_EQ(direct.failure().display(), flattened.failure().display());
    return;
  }
  EXPECT_TRUE(std::ranges::equal(direct_program.finish(), tree_program.finish()));
}

// Decoding straight into the program writes what the tree flattened does,
// or fails alike, where the direct way takes shortcuts: a name attribute's
// value whose ASCII rules a type out before the printable test, strings
// scanned once, the plain time forms.
TEST(FlatDecode, WritesWhatTheTreeDoes) {
  struct Row {
    const char* name;
    const char* der;
    bool decodes;
  };
  static const Row kRows[] = {
      {"UTF8String, ASCII: a string object", "310c300a06035504030c03616263", true},
      {"UTF8String, first character skipped by the printable test", "310d300b06035504030c04c3a96263", true},
      {"UTF8String, not ASCII: plain text", "310d300b06035504030c0461c3a962", true},
      {"IA5String with '@'", "310c300a06035504031603614062", true},
      {"IA5String, printable", "310c300a06035504031603616263", true},
      {"IA5String, not ASCII", "310d300b060355040316046162c3a9", true},
      {"PrintableString", "310c300a06035504031303616263", true},
      {"PrintableString outside its set", "310c300a06035504031303612a62", true},
      {"PrintableString, empty", "3109300706035504031300", true},
      {"PrintableString, a leading space", "310c300a06035504031303206263", true},
      {"PrintableString, not ASCII", "310d300b06035504031304c3a96263", true},
      {"PrintableString with an application-class identifier", "310c300a06035504035303616263", false},
      {"both times, leap seconds in the plain forms",
       "3020170d3136313233313233353936305a180f32303136313233313233353935395a", true},
      {"a time that is not the plain form", "170d39393132333132333539353a5a", false},
      {"a UTF8String alone", "0c0461c3a962", true},
      {"a BMPString, converted", "1e0400610062", true},
      {"a UTF8String that is not UTF-8", "0c0361ff62", false},
      {"an implicit tag", "8103616263", true},
      {"an explicit tag", "a203020105", true},
      // Name attributes in each form their headers take, and SETs of other shapes.
      {"a SET whose value has a long-form length",
       "31818d30818a06035504031381824141414141414141414141414141414141414141414141414141414141414141414141414"
       "14141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141414141"
       "41414141414141414141414141414141414141414141414141414141414141414141414141414141414141",
       true},
      {"a SET whose SEQUENCE has a long-form length", "310c308109060355040313026162", true},
      {"a SET whose identifier has a long-form length", "310c300a06810355040313026162", true},
      {"a SET whose value has a two-octet tag", "310c300a06035504031f13026162", false},
      {"a SET with octets after the value", "310d300b0603550403130261620500", false},
      {"a SET with octets after its SEQUENCE", "310d30090603550403130261620500", false},
      {"a SET whose SEQUENCE ends inside the value", "310c300806035504031303616263", false},
      {"a SET whose identifier runs past the SEQUENCE", "310c300606095504031303616263", false},
      {"a SET of a constructed identifier", "310b3009260355040313026162", false},
      {"a SET of an empty identifier", "31083006060013026162", false},
      {"a SET of a SEQUENCE { identifier } alone", "310730050603550403", false},
      {"a SET whose value is constructed", "310c300a06035504033303130161", false},
      // Identifiers with NULL or with octets, which fold into one operation, and their near misses.
      {"an AlgorithmIdentifier", "300d06092a864886f70d01010b0500", true},
      {"an identifier and a NULL with contents", "300806032a03040501ff", true},
      {"an identifier of no label and a NULL", "300706032a03040500", true},
      {"an extension", "300f0603551d0f040803020106aabbccdd", true},
      {"a critical extension", "30120603551d0f0101ff040803020106aabbccdd", true},
      {"an extension marked FALSE", "30120603551d0f010100040803020106aabbccdd", true},
      {"an extension whose BOOLEAN has two octets", "30130603551d0f0102ffff040803020106aabbccdd", false},
      {"an extension whose octets have a long-form length", "30100603551d0f04810803020106aabbccdd", true},
      {"an extension with octets after its octets", "30110603551d0f040803020106aabbccdd0500", true},
      {"an identifier and an INTEGER", "30080603551d0f020101", true},
      {"an identifier and a NULL cut short", "30070603551d0f0501", true},
      {"an identifier running past its SEQUENCE", "3004067f0500", true},
      {"an identifier and a NULL with a long-form length", "300806032a0304058100", true},
      {"an identifier and a TRUE cut short", "30080603551d0f0101ff", true},
      {"an extension whose TRUE has a long-form length", "30130603551d0f018101ff040803020106aabbccdd", true},
      // TLVs that do not delimit, each kind as it reads them.
      {"a NULL cut short, read without its length", "0501", true},
      {"an explicit tag around a NULL cut short", "a00105", true},
      {"a SEQUENCE cut short: an empty Array", "3005", true},
      {"a SET cut short, through the tree", "3105", false},
      {"a context TLV cut short, through the tree", "a005", false},
      {"an unknown tag cut short", "0805", false},
      {"a T61String cut short: its format comes first", "1405", false},
      {"an INTEGER cut short", "0205", false},
      // Integers in words, of each size and sign, as the BigInt writes them.
      {"an empty INTEGER: zero", "0200", true},
      {"INTEGER zero", "020100", true},
      {"INTEGER -1", "0201ff", true},
      {"INTEGER -2^63, one word", "02088000000000000000", true},
      {"INTEGER 2^63, a sign octet and one word", "0209008000000000000000", true},
      {"INTEGER -2^64 - 1, the magnitude's carry into the second word", "0209feffffffffffffffff", true},
      {"INTEGER -2^64, a borrow across the low word", "0209ff0000000000000000", true},
      {"INTEGER with redundant sign octets", "020a00000000000000000001", true},
      {"a serial number of 20 octets and its sign octet", "0215008f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f8f",
       true},
      {"a negative INTEGER of 40 octets",
       "022880010101010101010101010101010101010101010101010101010101010101010101010101010101", true},
      {"an INTEGER of 64 octets, the most held in words",
       "02407ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
       "fffffffffffffffffffffffffffffff",
       true},
      {"an INTEGER of 64 octets after 3 redundant sign octets",
       "0243ffffff8000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000",
       true},
      {"an INTEGER of 65 octets, through a BigInt",
       "02410100000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000",
       true},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    expect_as_tree(test::hex(row.der), row.decodes);
  }
}

// Values nested down to the deepest level allowed, and one level deeper,
// through each kind of value that holds another.
TEST(FlatDecode, KeepsTheDepthBound) {
  struct Row {
    const char* name;
    Bytes cycle;
  };
  const Row kRows[] = {
      {"SEQUENCEs", {0x30}},
      {"explicit tags", {0xA0}},
      {"SEQUENCEs and explicit tags in turn", {0x30, 0xA1}},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    // Around a NULL at depth kMaxDepth, then at kMaxDepth + 1.
    expect_as_tree(test::nest(row.cycle, kMaxDepth, {0x05, 0x00}), true);
    expect_as_tree(test::nest(row.cycle, kMaxDepth + 1, {0x05, 0x00}), false);
  }
  // An identifier and a NULL, written as one operation, keep it as their elements do.
  SCOPED_TRACE("an AlgorithmIdentifier");
  const Bytes algorithm = test::hex("300706032a03040500");
  expect_as_tree(test::nest({0x30}, kMaxDepth - 1, algorithm), true);
  expect_as_tree(test::nest({0x30}, kMaxDepth, algorithm), false);
}

}  // namespace
}  // namespace asn1::addon
