#include "core/tlv_tree.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/limits.hpp"
#include "test_support.hpp"

namespace asn1 {
namespace {

using test::hex;

// One node as "class:tag off+hl+len d=descendants", c for constructed, i for
// indefinite, so that a row states a whole tree on one line.
std::string render(const std::vector<TlvNode>& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    if (!out.empty()) out += ' ';
    out += std::to_string(n.tag_class) + ':' + std::to_string(n.tag) + (n.constructed ? "c" : "") +
           (n.indefinite ? "i" : "") + ' ' + std::to_string(n.offset) + '+' +
           std::to_string(n.header_length) + '+' + std::to_string(n.length) +
           " d=" + std::to_string(n.descendants);
  }
  return out;
}

struct TreeRow {
  const char* in_hex;
  const char* tree;
};

TEST(TlvTree, ReadsEveryNodeWithOffsetsAndLengths) {
  static const TreeRow kRows[] = {
      {"020105", "0:2 0+2+1 d=0"},
      {"3006020101020102", "0:16c 0+2+6 d=2 0:2 2+2+1 d=0 0:2 5+2+1 d=0"},
      // An explicit context tag keeps every inner TLV.
      {"A006020101020102", "2:0c 0+2+6 d=2 0:2 2+2+1 d=0 0:2 5+2+1 d=0"},
      // Application and private classes, high tag numbers.
      {"6103020100", "1:1c 0+2+3 d=1 0:2 2+2+1 d=0"},
      {"DF8F7F00", "3:2047 0+4+0 d=0"},
      {"3F8FFFFFFF7F00", "0:4294967295c 0+7+0 d=0"},
      // Non-minimal lengths are kept as they are.
      {"02840000000105", "0:2 0+6+1 d=0"},
      {"3000", "0:16c 0+2+0 d=0"},
      // Indefinite lengths: the length stops before the end-of-contents octets.
      {"30800201050000", "0:16ci 0+2+3 d=1 0:2 2+2+1 d=0"},
      {"3080A08002010500000000", "0:16ci 0+2+7 d=2 2:0ci 2+2+3 d=1 0:2 4+2+1 d=0"},
      {"24800402ABCD0401010000", "0:4ci 0+2+7 d=2 0:4 2+2+2 d=0 0:4 6+2+1 d=0"},
      // Inside a definite length, 00 00 is an ordinary TLV of tag 0.
      {"30020000", "0:16c 0+2+2 d=1 0:0 2+2+0 d=0"},
      {"0000", "0:0 0+2+0 d=0"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    std::vector<TlvNode> nodes;
    TlvFault fault;
    ASSERT_TRUE(parse_tlv_tree(hex(row.in_hex), nodes, fault)) << fault.message;
    EXPECT_EQ(render(nodes), row.tree);
  }
}

struct FaultRow {
  const char* in_hex;
  size_t offset;
  const char* message;
};

TEST(TlvTree, NamesTheFaultAndWhereItIs) {
  static const FaultRow kRows[] = {
      {"", 0, "empty input"},
      // Truncated: identifier, length octets, contents.
      {"1F", 0, "truncated identifier octets: they run past the end of the input"},
      {"1F81", 0, "truncated identifier octets: they run past the end of the input"},
      {"02", 0, "truncated length octets: they run past the end of the input"},
      {"0282", 0, "truncated length octets: they run past the end of the input"},
      {"020201", 0, "length 2 runs past the end of the input (1 octet after the header)"},
      {"3006020101", 0, "length 6 runs past the end of the input (3 octets after the header)"},
      // A child longer than its parent, although the input holds it.
      {"3003020201020000", 2,
       "length 2 runs past the end of the enclosing TLV at offset 0 (1 octet after the header)"},
      {"30010200", 2, "truncated length octets: they run past the end of the enclosing TLV at offset 0"},
      {"02890100000000000000000000", 0, "length runs past the end of the input"},
      // Trailing octets after the one TLV.
      {"02010500", 3, "1 octet after the end of the TLV"},
      {"30800000AA", 4, "1 octet after the end of the TLV"},
      // Indefinite length on a primitive, the reserved length octet.
      {"0480020000", 0, "indefinite length on a primitive TLV"},
      {"02FF05", 0, "reserved length octet 0xff"},
      // Missing end-of-contents: at the end of the input, or of a definite parent.
      {"3080020105", 5, "the indefinite-length TLV at offset 0 ends without end-of-contents octets"},
      {"30053080020105", 7, "the indefinite-length TLV at offset 2 ends without end-of-contents octets"},
      {"3F9080808000", 0, "tag number above 4294967295"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    std::vector<TlvNode> nodes;
    TlvFault fault;
    ASSERT_FALSE(parse_tlv_tree(hex(row.in_hex), nodes, fault));
    EXPECT_EQ(fault.message, row.message);
    EXPECT_EQ(fault.offset, row.offset);
  }
}

// Nesting is bounded without recursion: the limit holds for definite and
// indefinite lengths alike, and the deepest accepted tree is read whole.
Bytes nested(size_t levels, bool indefinite) {
  Bytes out = {0x05, 0x00};
  for (size_t i = 0; i < levels; ++i) {
    Bytes outer = {0x30, 0x80};
    if (!indefinite)
      outer = {0x30, 0x82, static_cast<uint8_t>(out.size() >> 8), static_cast<uint8_t>(out.size())};
    outer.insert(outer.end(), out.begin(), out.end());
    if (indefinite) outer.insert(outer.end(), {0x00, 0x00});
    out = std::move(outer);
  }
  return out;
}

TEST(TlvTree, BoundsNesting) {
  for (bool indefinite : {false, true}) {
    SCOPED_TRACE(indefinite);
    std::vector<TlvNode> nodes;
    TlvFault fault;
    ASSERT_TRUE(parse_tlv_tree(nested(kMaxDepth, indefinite), nodes, fault)) << fault.message;
    EXPECT_EQ(nodes.size(), kMaxDepth + 1);
    EXPECT_EQ(nodes[0].descendants, kMaxDepth);
    ASSERT_FALSE(parse_tlv_tree(nested(kMaxDepth + 1, indefinite), nodes, fault));
    EXPECT_EQ(fault.message, "nesting deeper than 256 levels");
    EXPECT_EQ(fault.offset, (indefinite ? 2 : 4) * (kMaxDepth + 1));
  }
}

}  // namespace
}  // namespace asn1
