#include "bridge/tlv_words.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.hpp"

namespace asn1 {
namespace {

using bridge::kTlvWordsPerNode;
using test::hex;

// The words of a context-tagged indefinite node holding a SEQUENCE of two
// INTEGERs: flags, tag, offset, header length, length, children, in preorder.
TEST(TlvWords, WritesEachNodeInPreorder) {
  std::vector<TlvNode> nodes;
  TlvFault fault;
  ASSERT_TRUE(parse_tlv_tree(hex("a18030060201010201020000"), nodes, fault)) << fault.message;
  std::vector<uint32_t> words(nodes.size() * kTlvWordsPerNode);
  ASSERT_TRUE(bridge::write_tlv_words(nodes, words));
  const std::vector<uint32_t> expected = {
      2 | 4 | 8, 1,  0, 2, 8, 1,  // [1] constructed, indefinite
      4,         16, 2, 2, 6, 2,  // SEQUENCE
      0,         2,  4, 2, 1, 0,  // INTEGER 1
      0,         2,  7, 2, 1, 0,  // INTEGER 2
  };
  EXPECT_EQ(words, expected);
}

TEST(TlvWords, RefusesTooFewWordsAndWritesNothing) {
  std::vector<TlvNode> nodes;
  TlvFault fault;
  ASSERT_TRUE(parse_tlv_tree(hex("3003020105"), nodes, fault));
  std::vector<uint32_t> words(2 * kTlvWordsPerNode - 1, 7);
  EXPECT_FALSE(bridge::write_tlv_words(nodes, words));
  EXPECT_EQ(words, std::vector<uint32_t>(2 * kTlvWordsPerNode - 1, 7));
}

}  // namespace
}  // namespace asn1
