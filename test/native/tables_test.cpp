/*
 * Pins the exact texts that errors display and the way object identifiers pass between arcs,
 * dotted text and names. The OID tests cover both directions: arcs become a name where one is
 * known and dotted text otherwise, while text is either checked with a detailed error or turned
 * into arcs for the writer.
 */
#include <gtest/gtest.h>

#include "core/error.hpp"
#include "core/oid.hpp"

namespace asn1 {
namespace {

TEST(ErrorTables, DisplayTexts) {
  EXPECT_EQ((HostError{status::kArrayExpected, "Object is not array"}.display()),
            "ArrayExpected, Object is not array");
  // An empty message drops the separator too, so no trailing ", " is left.
  EXPECT_EQ((HostError{status::kInvalidArg, ""}.display()), "InvalidArg");
  EXPECT_EQ(Failure(ErrorKind::UnknownOid).display(), "Unable to handle this OID");
  EXPECT_EQ(Failure(ParseError::TooLong).display(), "trailing input");
  EXPECT_EQ((Failure(HostError{status::kInvalidArg, "x"}).display()), "InvalidArg, x");
}

TEST(OidText, DecodingPrefersNames) {
  Arcs common{2, 5, 4, 3}, country{2, 5, 4, 6}, hash{1, 3, 6, 1, 4, 1, 7391, 3, 2, 2, 1, 1};
  EXPECT_EQ(*oid_text_from_arcs(common), "commonName");
  EXPECT_EQ(*oid_text_from_arcs(country), "2.5.4.6");
  EXPECT_EQ(*oid_text_from_arcs(hash), "hash");
  // Neither can be an OID: one has a single arc, the other a first arc above 2.
  Arcs one{1}, three{3, 1};
  EXPECT_TRUE(oid_text_from_arcs(one).failure().is_kind(ErrorKind::UnknownOid));
  EXPECT_TRUE(oid_text_from_arcs(three).failure().is_kind(ErrorKind::UnknownOid));
  EXPECT_EQ(oid_name_by_dotted("1.2.840.10045.2.1"), "ecdsa");
  // The lookup compares text, not numbers: 03 equals 3 as an arc, yet this spelling of
  // commonName's OID finds no name.
  EXPECT_FALSE(oid_name_by_dotted("2.5.4.03"));
}

struct CheckRow {
  const char* text;
  const char* error;  // nullptr: accepted unchanged
};

// Names match exactly, including case and spaces. A malformed arc reports its integer error
// instead: "1" is simply unknown, but "1." has an empty second arc. 4294967296 is 2^32, one past
// the largest 32-bit arc.
const CheckRow kCheckRows[] = {
    {"commonName", nullptr},
    {"2.5.4.6", nullptr},
    {"1.2.+840", nullptr},
    {"0.40", nullptr},  // accepted here; the writer refuses it
    {"commonname", "Unable to handle this OID"},
    {" commonName", "Unable to handle this OID"},
    {"", "Unable to handle this OID"},
    {"1", "Unable to handle this OID"},
    {"5.1", "Unable to handle this OID"},
    {"3.1", "Unable to handle this OID"},
    {"2.5..4", "cannot parse integer from empty string"},
    {"1.", "cannot parse integer from empty string"},
    {"2.5.x", "invalid digit found in string"},
    {"2.-5", "invalid digit found in string"},
    {"2.+", "invalid digit found in string"},
    {"2.5.4294967296", "number too large to fit in target type"},
};

TEST(OidText, CheckingJavaScriptText) {
  for (const auto& row : kCheckRows) {
    SCOPED_TRACE(row.text);
    auto checked = check_oid_text(row.text);
    if (!row.error)
      EXPECT_TRUE(checked.ok());
    else
      EXPECT_EQ(checked.failure().display(), row.error);
  }
}

TEST(OidText, ArcsForEncoding) {
  EXPECT_EQ(*oid_arcs_for_encoding("commonName"), (Arcs{2, 5, 4, 3}));
  EXPECT_EQ(*oid_arcs_for_encoding("2.5.4.6"), (Arcs{2, 5, 4, 6}));
  EXPECT_EQ(*oid_arcs_for_encoding("2.+5"), (Arcs{2, 5}));
  // Unlike check_oid_text, which gives "2.5..4" an integer error, this path reports each bad text
  // as UnknownOid.
  for (const char* bad : {"2.5..4", "foo", "2.x"})
    EXPECT_TRUE(oid_arcs_for_encoding(bad).failure().is_kind(ErrorKind::UnknownOid)) << bad;
  EXPECT_EQ(print_dotted(Arcs{1, 2, 840, 10045, 2, 1}), "1.2.840.10045.2.1");
  // Printing does not validate, so a lone arc is written as it is.
  EXPECT_EQ(print_dotted(Arcs{7}), "7");
}

}  // namespace
}  // namespace asn1
