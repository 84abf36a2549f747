#include "addon/flat_oid_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "addon/flat_decode.hpp"
#include "addon/flat_tree.hpp"
#include "test_support.hpp"

namespace asn1::addon {
namespace {

TEST(OidTexts, FindsOnlyWhatItsSlotHolds) {
  OidTexts texts;
  const Bytes country = test::hex("550406"), other = test::hex("550446");  // one slot
  EXPECT_FALSE(texts.find(country));
  texts.keep(country, "2.5.4.6");
  EXPECT_EQ(texts.find(country), "2.5.4.6");
  EXPECT_FALSE(texts.find(test::hex("5504")));      // a prefix
  EXPECT_FALSE(texts.find(test::hex("55040600")));  // a longer one
  texts.keep(other, "2.5.4.70");
  EXPECT_EQ(texts.find(other), "2.5.4.70");
  EXPECT_FALSE(texts.find(country));  // replaced
  // What does not fit is not kept.
  const Bytes long_contents(OidTexts::kMaxContents + 1, 0x01);
  texts.keep(long_contents, "0.1");
  EXPECT_FALSE(texts.find(long_contents));
  texts.keep(country, std::string(OidTexts::kMaxText + 1, '1'));
  EXPECT_FALSE(texts.find(country));
  EXPECT_FALSE(texts.find(Bytes{}));
}

// Identifiers that share a slot, one after the other and again, each read
// as the tree reads it; so is a registered name among them.
TEST(OidTexts, DecodingThroughThemWritesWhatTheTreeDoes) {
  SCOPED_TRACE("SEQUENCE { 2.5.4.6, 2.5.4.70, 2.5.4.6, commonName, 2.5.4.6 }");
  const Bytes der = test::hex("3019 0603550406 0603550446 0603550406 0603550403 0603550406");
  FlatProgram direct_program(der.size()), tree_program(der.size());
  Nesting nesting;
  ASSERT_TRUE(decode_flat(classify_view(der), nesting, direct_program));
  auto tree = decode_record(classify_view(der));
  ASSERT_TRUE(tree);
  ASSERT_TRUE(tree_program.add(*tree));
  EXPECT_TRUE(std::ranges::equal(direct_program.finish(), tree_program.finish()));
}

}  // namespace
}  // namespace asn1::addon
