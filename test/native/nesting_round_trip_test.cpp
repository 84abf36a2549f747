// The nesting limit is one limit: every depth the DER writer accepts, the
// decoder reads back, in each recursive form and mixed; one level more is
// refused by the writer. (Found by the round-trip fuzzer: the decoder used to
// stop one level early, and at half the depth for context tags.)
#include <gtest/gtest.h>

#include "bridge/tree_program.hpp"
#include "core/decode.hpp"
#include "core/limits.hpp"
#include "test_support.hpp"

namespace asn1 {
namespace {

// A container around `inner`; `level` lets a form vary with depth.
using Wrap = ASN1Data (*)(ASN1Data inner, size_t level);

ASN1Data in_array(ASN1Data inner, size_t) {
  Array array;
  array.items.push_back(std::move(inner));
  return ASN1Data{std::move(array)};
}
ASN1Data in_struct(ASN1Data inner, size_t) {
  Struct s;
  s.items.push_back(std::move(inner));
  return make_object(std::move(s));
}
ASN1Data in_explicit(ASN1Data inner, size_t level) {
  return make_object(ContextValue{"explicit", std::make_unique<ASN1Data>(std::move(inner)),
                                  static_cast<uint32_t>(level % 31)});
}
ASN1Data in_turn(ASN1Data inner, size_t level) {
  constexpr Wrap kForms[] = {in_array, in_struct, in_explicit};
  return kForms[level % 3](std::move(inner), level);
}

ASN1Data nested(Wrap wrap, size_t containers) {
  ASN1Data tree{int64_t{7}};
  for (size_t level = 0; level < containers; ++level) tree = wrap(std::move(tree), level);
  return tree;
}

TEST(NestingRoundTrip, WriterAndDecoderShareTheLimit) {
  const struct {
    const char* name;
    Wrap wrap;
  } kForms[] = {
      {"arrays", in_array}, {"structs", in_struct}, {"explicit tags", in_explicit}, {"mixed", in_turn}};
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.name);
    auto der = bridge::encode_tree(nested(form.wrap, kMaxDepth));
    ASSERT_TRUE(der.ok());
    auto decoded = decode(classify(*der));
    ASSERT_TRUE(decoded.ok()) << test::describe(decoded.failure());
    EXPECT_NE(test::describe(*decoded).find("int:7"), std::string::npos);
    EXPECT_FALSE(bridge::encode_tree(nested(form.wrap, kMaxDepth + 1)).ok());
  }
}

}  // namespace
}  // namespace asn1
