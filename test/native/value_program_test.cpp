// The writer users run, rule by rule: a value program in, as the JavaScript
// reader writes it, and the DER, the writer's refusal or the conversion's
// failure out.
#include "bridge/value_program.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bridge/program_writer.hpp"
#include "core/limits.hpp"
#include "test_support.hpp"

namespace asn1::bridge {
namespace {

using P = ProgramWriter;
using test::OffsetScope;

// Milliseconds of a UTC date and time.
double millis(int64_t y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0) {
  return static_cast<double>(seconds_from_civil({y, mo, d, h, mi, s}) * 1000);
}

// "DER <hex>", "refused <kind>" or "failed <display text>".
std::string outcome(const P& program, std::span<const Bytes> kept = {}) {
  const std::vector<std::span<const uint8_t>> views(kept.begin(), kept.end());
  auto written = encode_value_program(program.bytes(), views);
  if (!written) return "failed " + written.failure().display();
  if (written->refusal) return "refused " + std::string(error_kind_name(*written->refusal));
  return "DER " + test::hex_of(Bytes(written->der.begin(), written->der.end()));
}

// A SET of one attribute `oid` whose value is the plain text `value`.
P text_set(const std::string& oid, const std::string& value) {
  return P().op(ValueOp::Set).op(ValueOp::Oid).text(oid).op(ValueOp::Text).text(value);
}

// The same whose value is a string object of `kind`.
P string_object_set(const std::string& oid, const std::string& kind, const std::string& value) {
  return P().op(ValueOp::Set).op(ValueOp::Oid).text(oid).op(ValueOp::StringObject).text(kind).text(value);
}

// A SET of one commonName attribute whose value is the plain text `value`.
P common_name_set(const std::string& value) { return text_set("2.5.4.3", value); }

struct Row {
  const char* name;
  P (*program)();
  const char* outcome;
  int32_t offset = 0;  // of local time from UTC
};

const Row kRows[] = {
    // Numbers convert as the host converts them to int64.
    {"number fraction toward zero", [] { return P().op(ValueOp::Number).f64(-1.9); }, "DER 0201FF"},
    {"number NaN is 0", [] { return P().op(ValueOp::Number).f64(std::nan("")); }, "DER 020100"},
    {"number saturates", [] { return P().op(ValueOp::Number).f64(1e300); }, "DER 02087FFFFFFFFFFFFFFF"},
    {"int64 as it is", [] { return P().op(ValueOp::Int64).i64(-129); }, "DER 0202FF7F"},
    {"bigint magnitude and sign", [] { return P().op(ValueOp::BigInt).u8(1).text("010000000000000000"); },
     "DER 0209FF0000000000000000"},
    {"bigint leading zeros dropped", [] { return P().op(ValueOp::BigInt).u8(0).text("0000FF"); },
     "DER 020200FF"},
    {"bigint -2^63 needs no pad", [] { return P().op(ValueOp::BigInt).u8(1).text("8000000000000000"); },
     "DER 02088000000000000000"},
    {"bigint negative zero", [] { return P().op(ValueOp::BigInt).u8(1).text(""); }, "DER 020100"},
    // A plain text takes the strict printable set, else IA5 when ASCII, else UTF-8.
    {"text printable", [] { return P().op(ValueOp::Text).text("A b'()+,-./:=?"); },
     "DER 130E4120622728292B2C2D2E2F3A3D3F"},
    {"text ia5", [] { return P().op(ValueOp::Text).text("a@b"); }, "DER 1603614062"},
    {"text utf8", [] { return P().op(ValueOp::Text).text("\xC3\xA9"); }, "DER 0C02C3A9"},
    // String objects: each kind accepts its own texts.
    {"printable accepts its set", [] { return P().op(ValueOp::StringObject).text("printable").text("ab"); },
     "DER 13026162"},
    {"printable refuses others", [] { return P().op(ValueOp::StringObject).text("printable").text("a@"); },
     "failed Invalid string for ASN.1 encoding"},
    {"ia5 accepts ASCII", [] { return P().op(ValueOp::StringObject).text("ia5").text("\x01@"); },
     "DER 16020140"},
    {"ia5 refuses others", [] { return P().op(ValueOp::StringObject).text("ia5").text("\xC3\xA9"); },
     "failed Invalid string for ASN.1 encoding"},
    {"utf8 accepts every text", [] { return P().op(ValueOp::StringObject).text("utf8").text("\xC3\xA9@"); },
     "DER 0C03C3A940"},
    // Kinds compare exactly; one that names no type is the writer's to refuse.
    {"unknown kind", [] { return P().op(ValueOp::StringObject).text("Printable").text("é"); },
     "refused UnknownStringFormat"},
    // A set's value: a plain text inferred, or a string object checked.
    {"set of plain text", [] { return common_name_set("ab"); }, "DER 310B3009060355040313026162"},
    // Past 127 octets a header takes the long form, the set's alone or the string's too.
    {"set of 129 octets", [] { return common_name_set(std::string(120, 'a')); },
     "DER "
     "318181307F060355040313786161616161616161616161616161616161616161616161616161616161616161616161616161616"
     "1616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161"
     "6161616161616161616161616161616161616161616161616161616161"},
    {"set of a 128-octet string", [] { return common_name_set(std::string(128, 'a')); },
     "DER "
     "31818B3081880603550403138180616161616161616161616161616161616161616161616161616161616161616161616161616"
     "1616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161616161"
     "616161616161616161616161616161616161616161616161616161616161616161616161616161"},
    // Sets among other nodes, each of the writer's two shapes (both parts
    // taken, or one refused) where the other is met.
    {"sets in an array and a context",
     [] {
       return P()
           .op(ValueOp::Array)
           .append(common_name_set("a").bytes())
           .append(string_object_set("2.5.4.6", "utf8", "b").bytes())
           .op(ValueOp::Null)
           .op(ValueOp::Context)
           .u8(1)
           .u32(0)
           .append(common_name_set("c").bytes())
           .op(ValueOp::End);
     },
     "DER 3028"
     "310A30080603550403130161"
     "310A300806035504060C0162"
     "0500"
     "A00C310A30080603550403130163"},
    {"set refused by its identifier alone", [] { return text_set("0.40", "a"); }, "refused UnknownOid"},
    {"set refused by its string alone", [] { return string_object_set("2.5.4.3", "bmp", "x"); },
     "refused UnknownStringFormat"},
    {"refusals: a later set's identifier",
     [] {
       return P()
           .op(ValueOp::Array)
           .append(string_object_set("2.5.4.3", "bmp", "x").bytes())
           .append(text_set("0.40", "a").bytes())
           .op(ValueOp::End);
     },
     "refused UnknownOid"},
    {"set of string object", [] { return string_object_set("commonName", "ia5", "é"); },
     "failed Invalid string for ASN.1 encoding"},
    // Identifier texts: dotted with "+" allowed, or a registered name.
    {"oid dotted", [] { return P().op(ValueOp::Oid).text("1.2.840.10045.2.1"); }, "DER 06072A8648CE3D0201"},
    {"oid plus sign", [] { return P().op(ValueOp::Oid).text("2.+5.4.3"); }, "DER 0603550403"},
    {"oid name", [] { return P().op(ValueOp::Oid).text("commonName"); }, "DER 0603550403"},
    {"oid units", [] { return P().op(ValueOp::OidUnits).units(u"2.5.4.3"); }, "DER 0603550403"},
    {"oid unregistered name", [] { return P().op(ValueOp::Oid).text("commonname"); },
     "failed Unable to handle this OID"},
    {"oid first arc 3", [] { return P().op(ValueOp::Oid).text("3.1"); }, "failed Unable to handle this OID"},
    {"oid empty piece", [] { return P().op(ValueOp::Oid).text("2.5..4"); },
     "failed cannot parse integer from empty string"},
    {"oid lone surrogate", [] { return P().op(ValueOp::OidUnits).units(u"2.5.\xD800"); },
     "failed InvalidArg, invalid utf-16: lone surrogate found"},
    // Accepted as text, but DER would read "0.40" back as "1.0".
    {"oid 0.40", [] { return P().op(ValueOp::Oid).text("0.40"); }, "refused UnknownOid"},
    // A plain Date: UTCTime for the UTC years 1950..2049, else GeneralizedTime.
    {"date 2049", [] { return P().op(ValueOp::Date).f64(millis(2049, 12, 31, 23, 59, 59)); },
     "DER 170D3439313233313233353935395A"},
    {"date 2050", [] { return P().op(ValueOp::Date).f64(millis(2050, 1, 1)); },
     "DER 180F32303530303130313030303030305A"},
    {"date 1949", [] { return P().op(ValueOp::Date).f64(millis(1949, 12, 31)); },
     "DER 180F31393439313233313030303030305A"},
    {"date millis", [] { return P().op(ValueOp::Date).f64(millis(1949, 12, 31) + 120); },
     "DER 181331393439313233313030303030302E3132305A"},
    {"date NaN", [] { return P().op(ValueOp::Date).f64(std::nan("")); },
     "failed The provided ASN1 data is malformed and cannot be decoded"},
    {"date past a DateTime", [] { return P().op(ValueOp::Date).f64(9e18); },
     "failed The provided ASN1 data is malformed and cannot be decoded"},
    // Date objects: "utc" and "general" choose, other kinds go by the local year.
    {"date object utc",
     [] { return P().op(ValueOp::DateObject).text("utc").f64(millis(2049, 12, 31, 23, 30)); },
     "DER 170D3439313233313233333030305A"},
    {"date object utc, local 2050",
     [] { return P().op(ValueOp::DateObject).text("utc").f64(millis(2049, 12, 31, 23, 30)); },
     "failed Invalid UTC time", 3600},
    {"date object utc, UTC 2050, local 2049",
     [] { return P().op(ValueOp::DateObject).text("utc").f64(millis(2050, 1, 1, 0, 30)); },
     "failed Invalid UTC time", -3600},
    {"date object general",
     [] { return P().op(ValueOp::DateObject).text("general").f64(millis(1999, 1, 1)); },
     "DER 180F31393939303130313030303030305A"},
    {"date object default, local 2049",
     [] { return P().op(ValueOp::DateObject).text("default").f64(millis(2049, 12, 31, 23, 30)); },
     "DER 170D3439313233313233333030305A", -3600},
    {"date object default, local 2050",
     [] { return P().op(ValueOp::DateObject).text("x").f64(millis(2049, 12, 31, 23, 30)); },
     "DER 180F32303439313233313233333030305A", 3600},
    {"date object default, UTC 1949",
     [] { return P().op(ValueOp::DateObject).text("default").f64(millis(1949, 12, 31)); },
     "DER 180F31393439313233313030303030305A"},
    {"date object invalid", [] { return P().op(ValueOp::DateObject).text("utc").f64(std::nan("")); },
     "failed DateExpected, Found invalid date"},
    {"date object year 10000",
     [] { return P().op(ValueOp::DateObject).text("general").f64(millis(10000, 1, 1)); },
     "refused InvalidDataEncoding"},
    // Bit strings keep their count unchecked.
    {"bitstring", [] { return P().op(ValueOp::BitString).u8(9).octets(Bytes{0xFF}); }, "DER 030209FF"},
    // Context tags.
    {"explicit", [] { return P().op(ValueOp::Context).u8(1).u32(1).op(ValueOp::Null); }, "DER A1020500"},
    {"explicit high tag", [] { return P().op(ValueOp::Context).u8(1).u32(31).op(ValueOp::Null); },
     "DER BF1F020500"},
    {"implicit of a sequence stays primitive",
     [] {
       return P().op(ValueOp::Context).u8(0).u32(2).op(ValueOp::Array).op(ValueOp::Null).op(ValueOp::End);
     },
     "DER 82020500"},
    {"implicit of nothing", [] { return P().op(ValueOp::Context).u8(0).u32(0).op(ValueOp::Undefined); },
     "refused UknownContext"},
    // An implicit tag takes the place of whatever header its value begins with.
    {"implicit of implicit",
     [] { return P().op(ValueOp::Context).u8(0).u32(1).op(ValueOp::Context).u8(0).u32(2).op(ValueOp::Null); },
     "DER 8100"},
    {"implicit of explicit",
     [] { return P().op(ValueOp::Context).u8(0).u32(3).op(ValueOp::Context).u8(1).u32(1).op(ValueOp::Null); },
     "DER 83020500"},
    {"implicit high tag", [] { return P().op(ValueOp::Context).u8(0).u32(31).op(ValueOp::Null); },
     "DER 9F1F00"},
    {"implicit of a set",
     [] { return P().op(ValueOp::Context).u8(0).u32(4).append(common_name_set("a").bytes()); },
     "DER 840A30080603550403130161"},
    {"empty values among headers",
     [] {
       return P()
           .op(ValueOp::Array)
           .op(ValueOp::Array)
           .op(ValueOp::End)
           .op(ValueOp::Context)
           .u8(1)
           .u32(0)
           .op(ValueOp::Array)
           .op(ValueOp::End)
           .op(ValueOp::Null)
           .op(ValueOp::End);
     },
     "DER 30083000A00230000500"},
    // A refusal of what an implicit tag holds comes before the tag's own.
    {"implicit of a refused identifier",
     [] { return P().op(ValueOp::Context).u8(0).u32(0).op(ValueOp::Oid).text("0.40"); },
     "refused UnknownOid"},
    {"refusals: implicit of nothing after an identifier",
     [] {
       return P()
           .op(ValueOp::Array)
           .op(ValueOp::Oid)
           .text("0.40")
           .op(ValueOp::Context)
           .u8(0)
           .u32(0)
           .op(ValueOp::Undefined)
           .op(ValueOp::End);
     },
     "refused UknownContext"},
    {"refusals: an identifier after implicit of nothing",
     [] {
       return P()
           .op(ValueOp::Array)
           .op(ValueOp::Context)
           .u8(0)
           .u32(0)
           .op(ValueOp::Undefined)
           .op(ValueOp::Oid)
           .text("0.40")
           .op(ValueOp::End);
     },
     "refused UnknownOid"},
    // Of two refusals the later one is reported, as a writer going last node first
    // would meet them; in a Set the string comes after the identifier.
    {"refusals: the later string kind",
     [] {
       return P()
           .op(ValueOp::Array)
           .op(ValueOp::Oid)
           .text("0.40")
           .op(ValueOp::StringObject)
           .text("bmp")
           .text("x")
           .op(ValueOp::End);
     },
     "refused UnknownStringFormat"},
    {"refusals: the later identifier",
     [] {
       return P()
           .op(ValueOp::Array)
           .op(ValueOp::StringObject)
           .text("bmp")
           .text("x")
           .op(ValueOp::Oid)
           .text("0.40")
           .op(ValueOp::End);
     },
     "refused UnknownOid"},
    {"refusals: a set's string before its identifier", [] { return string_object_set("0.40", "bmp", "x"); },
     "refused UnknownStringFormat"},
    // Containers; Undefined leaves no trace.
    {"array", [] { return P().op(ValueOp::Array).op(ValueOp::Undefined).op(ValueOp::True).op(ValueOp::End); },
     "DER 30030101FF"},
    {"struct", [] { return P().op(ValueOp::Struct).op(ValueOp::False).op(ValueOp::End); }, "DER 3003010100"},
    {"undefined alone", [] { return P().op(ValueOp::Undefined); }, "DER "},
    // Where the JavaScript reader stopped, the failure it recorded.
    {"stopped at a kind",
     [] {
       return P().op(ValueOp::Array).op(ValueOp::Fail).u8(FailReason::Kind).u8(ErrorKind::UnknownObject);
     },
     "failed Unable to handle this object"},
    {"stopped too deep", [] { return P().op(ValueOp::Fail).u8(FailReason::TooDeep); },
     "failed InvalidArg, Nesting deeper than 256 levels"},
    {"stopped at a mismatch",
     [] {
       return P()
           .op(ValueOp::Fail)
           .u8(FailReason::Mismatch)
           .text("oid")
           .u8(JsType::String)
           .u8(JsType::Number);
     },
     "failed InvalidArg, Object property 'oid' type mismatch. Expect value to be String, but received "
     "Number"},
    {"stopped at an optional mismatch",
     [] {
       return P()
           .op(ValueOp::Fail)
           .u8(FailReason::OptionalMismatch)
           .text("unusedBits")
           .u8(JsType::Number)
           .u8(JsType::String);
     },
     "failed InvalidArg, Object property 'unusedBits' type mismatch. Expect value to be Number, undefined or "
     "null, but received String"},
    {"stopped at no array", [] { return P().op(ValueOp::Fail).u8(FailReason::NotArray); },
     "failed ArrayExpected, Object is not array"},
    {"stopped at a field name",
     [] { return P().op(ValueOp::Fail).u8(FailReason::FieldName).u8(JsType::Symbol); },
     "failed InvalidArg, expect String, got: Symbol"},
    {"stopped at no encoding", [] { return P().op(ValueOp::Fail).u8(FailReason::NoEncoding); },
     "failed InvalidArg"},
    // The first failure in program order is the one reported.
    {"first failure wins",
     [] {
       return P().op(ValueOp::Array).op(ValueOp::Oid).text("x").op(ValueOp::Fail).u8(FailReason::NotArray);
     },
     "failed Unable to handle this OID"},
    // A program that does not follow the format.
    {"corrupt: End alone", [] { return P().op(ValueOp::End); },
     "failed GenericFailure, asn1-native: corrupt value program"},
    {"corrupt: unclosed array", [] { return P().op(ValueOp::Array).op(ValueOp::Null); },
     "failed GenericFailure, asn1-native: corrupt value program"},
    {"corrupt: trailing octets", [] { return P().op(ValueOp::Null).op(ValueOp::Null); },
     "failed GenericFailure, asn1-native: corrupt value program"},
    {"corrupt: unknown code", [] { return P().u8(0xEE); },
     "failed GenericFailure, asn1-native: corrupt value program"},
    {"corrupt: text not UTF-8", [] { return P().op(ValueOp::Text).text("\xC3"); },
     "failed GenericFailure, asn1-native: corrupt value program"},
    {"corrupt: kept octets not handed over", [] { return P().op(ValueOp::Bytes).kept(); },
     "failed GenericFailure, asn1-native: corrupt value program"},
};

TEST(ValueProgram, RulesTable) {
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    OffsetScope zone(row.offset);
    EXPECT_EQ(outcome(row.program()), row.outcome);
  }
}

// An implicit tag in place of a header of the long form, of a leaf and of a
// sequence, whose length it keeps.
TEST(ValueProgram, ImplicitOfLongForm) {
  const std::string text(130, 'a');
  std::string text_hex;
  for (char c : text) text_hex += test::hex_of(Bytes{static_cast<uint8_t>(c)});
  EXPECT_EQ(outcome(P().op(ValueOp::Context).u8(0).u32(1).op(ValueOp::Text).text(text)),
            "DER 818182" + text_hex);
  EXPECT_EQ(outcome(P().op(ValueOp::Context)
                        .u8(0)
                        .u32(1)
                        .op(ValueOp::Array)
                        .op(ValueOp::Text)
                        .text(text)
                        .op(ValueOp::End)),
            "DER 8181851381"
            "82" +
                text_hex);
}

// Byte strings handed over beside the program are used once each, in order.
TEST(ValueProgram, KeptOctets) {
  const Bytes kept[] = {Bytes(200, 1), Bytes{2, 3}};
  const auto program =
      P().op(ValueOp::Array).op(ValueOp::BitString).u8(0).kept().op(ValueOp::Bytes).kept().op(ValueOp::End);
  const std::string expected =
      "DER 3081D0"
      "0381C900" +
      test::hex_of(kept[0]) + "04020203";
  EXPECT_EQ(outcome(program, kept), expected);
  // One left over is as corrupt as one missing.
  EXPECT_EQ(outcome(P().op(ValueOp::Bytes).kept(), kept),
            "failed GenericFailure, asn1-native: corrupt value program");
}

// Left out, the kept byte strings leave gaps where the DER has them, headers
// placed around them, and filled they give the DER they are copied into.
TEST(ValueProgram, KeptOctetsLeftOut) {
  const Bytes kept[] = {Bytes(200, 1), Bytes{2, 3}};
  const std::vector<std::span<const uint8_t>> views(std::begin(kept), std::end(kept));
  const auto program = P().op(ValueOp::Array)
                           .op(ValueOp::Context)
                           .u8(0)
                           .u32(1)
                           .op(ValueOp::Bytes)
                           .kept()
                           .op(ValueOp::BitString)
                           .u8(3)
                           .kept()
                           .op(ValueOp::End);
  std::span<const Gap> gaps;
  auto written = encode_value_program(program.bytes(), views, KeptOctets::LeftOut, gaps);
  ASSERT_TRUE(written && !written->refusal);
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].offset, 6u);
  EXPECT_EQ(gaps[0].kept, 0u);
  EXPECT_EQ(gaps[1].offset, 209u);
  EXPECT_EQ(gaps[1].kept, 1u);
  Bytes filled(written->der.size());
  fill_gaps(written->der, gaps, views, filled.data());
  EXPECT_EQ("DER " + test::hex_of(filled), "DER 3081D08181C8" + test::hex_of(kept[0]) + "0303030203");
  EXPECT_EQ(outcome(program, kept), "DER " + test::hex_of(filled));
}

// Nesting: kMaxDepth levels are written, one more is refused.
TEST(ValueProgram, NestingLimit) {
  auto nested = [](size_t levels) {
    P p;
    for (size_t i = 0; i < levels; ++i) p.op(ValueOp::Array);
    p.op(ValueOp::Null);
    for (size_t i = 0; i < levels; ++i) p.op(ValueOp::End);
    return p;
  };
  EXPECT_EQ(outcome(nested(kMaxDepth)).substr(0, 4), "DER ");
  EXPECT_EQ(outcome(nested(kMaxDepth + 1)), "failed InvalidArg, Nesting deeper than 256 levels");
}

// Where the nesting limit falls among Arrays, Contexts and Ends: an End is
// no node, so an empty Array may open one level past the limit; an End
// closes only Arrays and Structs.
TEST(ValueProgram, NestingEdges) {
  const std::string too_deep = "failed InvalidArg, Nesting deeper than 256 levels";
  const std::string corrupt = "failed GenericFailure, asn1-native: corrupt value program";
  // `arrays` Arrays around `inner`, each closed after it.
  auto around = [](size_t arrays, const P& inner) {
    P p;
    for (size_t i = 0; i < arrays; ++i) p.op(ValueOp::Array);
    p.append(inner.bytes());
    for (size_t i = 0; i < arrays; ++i) p.op(ValueOp::End);
    return p;
  };
  const P empty_array = P().op(ValueOp::Array).op(ValueOp::End);
  const P context_null = P().op(ValueOp::Context).u8(1).u32(0).op(ValueOp::Null);
  const struct {
    const char* name;
    P program;
    std::string outcome;  // its first four characters when "DER "
  } rows[] = {
      {"empty array opened at the limit", around(kMaxDepth, empty_array), "DER "},
      {"empty array one level past it", around(kMaxDepth + 1, empty_array), too_deep},
      {"context null at the limit", around(kMaxDepth - 1, context_null), "DER "},
      {"context null one level past it", around(kMaxDepth, context_null), too_deep},
      {"end closing a context", P().op(ValueOp::Context).u8(0).u32(1).op(ValueOp::End), corrupt},
      {"end closing nothing", P().op(ValueOp::End), corrupt},
      {"end after the node", around(1, P().op(ValueOp::Null)).op(ValueOp::End), corrupt},
      {"array never closed", P().op(ValueOp::Array).op(ValueOp::Null), corrupt},
      {"contexts closed by one node",
       around(1, P().op(ValueOp::Context).u8(1).u32(0).append(context_null.bytes())), "DER 3006A004A0020500"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string got = outcome(row.program);
    EXPECT_EQ(row.outcome == "DER " ? got.substr(0, 4) : got, row.outcome);
  }
}

// The reader's check of one node (`verify`) agrees with reading it.
TEST(ValueProgram, NodeStands) {
  auto stands = [](const P& program) { return check_value_node(program.bytes()).stands; };
  EXPECT_TRUE(stands(P().op(ValueOp::Oid).text("commonName")));
  EXPECT_FALSE(stands(P().op(ValueOp::Oid).text("commonname")));
  EXPECT_FALSE(stands(P().op(ValueOp::StringObject).text("printable").text("@")));
  EXPECT_TRUE(stands(P().op(ValueOp::StringObject).text("bmp").text("@")));
  EXPECT_FALSE(stands(P().op(ValueOp::Null).op(ValueOp::Null)));
}

// An identifier that stands is numbered once, and programs may then name it
// by its number, alone or as a set's name.
TEST(ValueProgram, OidRefs) {
  const auto first = check_value_node(P().op(ValueOp::Oid).text("2.5.4.3").bytes());
  ASSERT_TRUE(first.stands && first.oid_ref);
  EXPECT_EQ(check_value_node(P().op(ValueOp::Oid).text("2.5.4.3").bytes()).oid_ref, first.oid_ref);
  EXPECT_EQ(outcome(P().op(ValueOp::OidRef).u32(*first.oid_ref)), "DER 0603550403");
  EXPECT_EQ(outcome(P().op(ValueOp::Set).op(ValueOp::OidRef).u32(*first.oid_ref).op(ValueOp::Text).text("a")),
            "DER 310A3008060355040313016"
            "1");
  // Only an identifier alone is numbered, and only a short one.
  EXPECT_FALSE(check_value_node(P().op(ValueOp::StringObject).text("bmp").text("@").bytes()).oid_ref);
  std::string long_text = "1.2";
  while (long_text.size() <= 128) long_text += ".1";
  const auto long_check = check_value_node(P().op(ValueOp::Oid).text(long_text).bytes());
  EXPECT_TRUE(long_check.stands);
  EXPECT_FALSE(long_check.oid_ref);
  // A number never given is a corrupt program.
  EXPECT_EQ(outcome(P().op(ValueOp::OidRef).u32(0xFFFFFFFF)),
            "failed GenericFailure, asn1-native: corrupt value program");
}

}  // namespace
}  // namespace asn1::bridge
