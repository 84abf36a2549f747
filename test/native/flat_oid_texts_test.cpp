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
  // The text found, or "" for none.
  const auto found = [&](const Bytes& contents) {
    const auto kept = texts.find(contents);
    return kept ? std::string(kept->text) : std::string();
  };
  EXPECT_FALSE(texts.find(country));
  texts.keep(country, LabelledText("2.5.4.6"));
  EXPECT_EQ(found(country), "2.5.4.6");
  // The label found when the text was kept goes with it.
  EXPECT_EQ(texts.find(country)->label, kFlatLabelIndex.find("2.5.4.6"));
  EXPECT_FALSE(texts.find(test::hex("5504")));      // a prefix
  EXPECT_FALSE(texts.find(test::hex("55040600")));  // a longer one
  texts.keep(other, LabelledText("2.5.4.70"));
  EXPECT_EQ(found(other), "2.5.4.70");
  EXPECT_EQ(texts.find(other)->label, LabelledText::kNoLabel);
  EXPECT_FALSE(texts.find(country));  // replaced
  // What does not fit is not kept.
  const Bytes long_contents(OidTexts::kMaxContents + 1, 0x01);
  texts.keep(long_contents, LabelledText("0.1"));
  EXPECT_FALSE(texts.find(long_contents));
  const std::string long_text(OidTexts::kMaxText + 1, '1');
  texts.keep(country, LabelledText(long_text));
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
