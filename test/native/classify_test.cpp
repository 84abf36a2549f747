#include "core/classify.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace asn1 {
namespace {

TEST(Classify, FirstOctet) {
  struct Row {
    const char* in_hex;
    uint32_t tag;
    TagClass tag_class;
    bool constructed;
    ValueKind kind;
  };
  constexpr auto U = TagClass::Universal;
  constexpr auto C = TagClass::Context;
  // clang-format off: one row a line.
  static const Row kRows[] = {
      {"", 5, U, false, ValueKind::Null},  // Empty bytes read as a NULL.
      {"30", 16, U, false, ValueKind::Sequence},    {"31", 17, U, false, ValueKind::Object},
      {"42", 2, U, false, ValueKind::Integer},  // Application class reads as universal.
      {"C1", 1, U, false, ValueKind::Bool},     // So does private.
      {"24", 36, U, true, ValueKind::Unknown},  // The constructed bit stays in the number.
      {"1F", 31, U, false, ValueKind::Unknown},     {"00", 0, U, false, ValueKind::Unknown},
      {"A0", 0, C, true, ValueKind::Object},        {"9F", 31, C, false, ValueKind::Object},
      {"0C", 12, U, false, ValueKind::String},      {"14", 20, U, false, ValueKind::OtherString},
      {"1E", 30, U, false, ValueKind::OtherString}, {"18", 24, U, false, ValueKind::Time},
      {"0602", 6, U, false, ValueKind::Object},     {"7F", 31, U, true, ValueKind::Unknown},
  };
  // clang-format on
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.in_hex);
    const DecoderRecord record = classify(test::hex(row.in_hex));
    EXPECT_EQ(record.tag, row.tag);
    EXPECT_EQ(record.tag_class, row.tag_class);
    EXPECT_EQ(record.constructed, row.constructed);
    EXPECT_EQ(record.kind, row.kind);
    EXPECT_EQ(record.data, test::hex(row.in_hex));
  }
}

}  // namespace
}  // namespace asn1
