/*
 * Checks the label table against its index in both directions: each listed label is found at its
 * own position, and texts that are not listed, near misses above all, are not found.
 */
#include "addon/flat_labels.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace asn1::addon {
namespace {

const std::set<std::string_view> kListed(std::begin(kFlatLabels), std::end(kFlatLabels));

TEST(FlatLabels, EachIsFoundAtItsOwnIndex) {
  // The set folds equal labels into one, so a repeat makes it smaller than the table.
  EXPECT_EQ(kListed.size(), std::size(kFlatLabels)) << "a label listed twice";
  for (size_t i = 0; i < std::size(kFlatLabels); ++i) {
    SCOPED_TRACE(kFlatLabels[i]);
    EXPECT_EQ(kFlatLabelIndex.find(kFlatLabels[i]), i);
  }
}

TEST(FlatLabels, OtherTextsAreNotLabels) {
  for (const std::string_view text : {"", "2", "2.5.4.1", "2.5.4.100", "2.5.4.1O", "1.2.840.113549.1.1.111",
                                      "explicit ", "Explicit", "commonname", "2.5.4.3"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(kFlatLabelIndex.find(text));
  }
  // Each label one octet shorter and one longer, unless that is listed too.
  for (const std::string_view label : kFlatLabels) {
    for (const std::string& other :
         {std::string(label.substr(0, label.size() - 1)), std::string(label) + "1"}) {
      SCOPED_TRACE(other);
      // A changed label may itself be listed, and finding it is then right.
      if (!kListed.count(other)) {
        EXPECT_FALSE(kFlatLabelIndex.find(other));
      }
    }
  }
}

}  // namespace
}  // namespace asn1::addon
