// Byte-exact tables for the DER writer users run: trees in, written as the
// value programs of the JavaScript values they stand for, hex out or a
// failure kind; and the forward writer's implicit tags on headers no
// JavaScript value reaches.
#include "core/der_forward.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bridge/tree_program.hpp"
#include "core/limits.hpp"
#include "core/time_format.hpp"
#include "test_support.hpp"

namespace asn1 {
namespace {

// Hex octets separated by spaces; a token in single quotes stands for its
// ASCII characters, so time texts stay readable.
Bytes from_hex(std::string_view text) {
  Bytes out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text[i] == '\'') {
      size_t end = text.find('\'', i + 1);
      out.insert(out.end(), text.begin() + i + 1, text.begin() + end);
      i = end + 1;
    } else {
      out.push_back(static_cast<uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

using bridge::encode_tree;
using test::OffsetScope;

std::string to_hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

template <typename... Nodes>
std::vector<ASN1Data> items(Nodes&&... nodes) {
  std::vector<ASN1Data> out;
  (out.push_back(std::forward<Nodes>(nodes)), ...);
  return out;
}
template <typename... Nodes>
ASN1Data seq(Nodes&&... nodes) {
  return ASN1Data{Array{items(std::forward<Nodes>(nodes)...)}};
}
ASN1Data integer(int64_t v) { return ASN1Data{v}; }
ASN1Data null() { return ASN1Data{Null{}}; }
ASN1Data undefined() { return ASN1Data{Undefined{}}; }
ASN1Data octets(Bytes b) { return ASN1Data{OctetString{std::move(b)}}; }
ASN1Data raw(std::string_view hex) { return ASN1Data{RawData{from_hex(hex)}}; }
ASN1Data oid(std::string text) { return make_object(OidValue{std::move(text)}); }
ASN1Data string(std::string kind, std::string text) {
  return make_object(StringValue{std::move(text), std::move(kind)});
}
ASN1Data set(std::string type, std::string kind, std::string text) {
  return make_object(SetValue{{std::move(type)}, {std::move(text), std::move(kind)}});
}
ASN1Data bits(Bytes b, std::optional<uint8_t> unused) {
  return make_object(BitStringValue{std::move(b), unused});
}
ASN1Data context(std::string kind, uint32_t tag, ASN1Data inner) {
  return make_object(ContextValue{std::move(kind), std::make_unique<ASN1Data>(std::move(inner)), tag});
}
DateTime at(int64_t y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0, unsigned s = 0,
            uint32_t nanos = 0) {
  return {seconds_from_civil({y, mo, d, h, mi, s}), nanos};
}
ASN1Data utc(DateTime t) { return ASN1Data{UtcTime{t}}; }
ASN1Data general(DateTime t, int32_t offset = 0) { return ASN1Data{GeneralizedTime{t, offset}}; }
ASN1Data date(std::optional<std::string> kind, DateTime t, int32_t offset = 0) {
  return make_object(DateValue{std::move(kind), t, offset});
}
BigInt big(std::string_view decimal) { return *BigInt::parse_decimal(decimal); }

struct EncodeRow {
  const char* name;
  ASN1Data (*make)();
  const char* hex;
  int32_t offset = 0;  // of local time, which decides the type of a date of another kind
};

const EncodeRow kEncodes[] = {
    {"true", [] { return ASN1Data{true}; }, "01 01 FF"},
    {"false", [] { return ASN1Data{false}; }, "01 01 00"},
    {"integer 0", [] { return integer(0); }, "02 01 00"},
    {"integer 127", [] { return integer(127); }, "02 01 7F"},
    {"integer 128", [] { return integer(128); }, "02 02 00 80"},
    {"integer 256", [] { return integer(256); }, "02 02 01 00"},
    {"integer -1", [] { return integer(-1); }, "02 01 FF"},
    {"integer -128", [] { return integer(-128); }, "02 01 80"},
    {"integer -129", [] { return integer(-129); }, "02 02 FF 7F"},
    {"integer min int64", [] { return integer(INT64_MIN); }, "02 08 80 00 00 00 00 00 00 00"},
    {"big 2^64", [] { return ASN1Data{big("18446744073709551616")}; }, "02 09 01 00 00 00 00 00 00 00 00"},
    {"big -2^64", [] { return ASN1Data{big("-18446744073709551616")}; }, "02 09 FF 00 00 00 00 00 00 00 00"},
    {"null", null, "05 00"},
    {"undefined alone", undefined, ""},
    {"printable", [] { return ASN1Data{PrintableString{"abc"}}; }, "13 03 'abc'"},
    {"ia5", [] { return ASN1Data{Ia5String{"a@b"}}; }, "16 03 'a@b'"},
    {"utf8", [] { return ASN1Data{Utf8String{"\xC3\xA9"}}; }, "0C 02 C3 A9"},
    {"octets", [] { return octets(from_hex("01 02")); }, "04 02 01 02"},
    {"array keeps order", [] { return seq(integer(1), integer(2)); }, "30 06 02 01 01 02 01 02"},
    {"array of undefined", [] { return seq(undefined()); }, "30 00"},
    {"nested array", [] { return seq(seq(null()), ASN1Data{true}); }, "30 07 30 02 05 00 01 01 FF"},
    {"array of three", [] { return seq(integer(1), null(), ASN1Data{false}); },
     "30 08 02 01 01 05 00 01 01 00"},
    {"struct of three", [] { return make_object(Struct{items(integer(1), null(), ASN1Data{false})}); },
     "30 08 02 01 01 05 00 01 01 00"},
    {"oid ecdsa dotted", [] { return oid("1.2.840.10045.2.1"); }, "06 07 2A 86 48 CE 3D 02 01"},
    {"oid 2.5.4.3", [] { return oid("2.5.4.3"); }, "06 03 55 04 03"},
    {"oid by name", [] { return oid("commonName"); }, "06 03 55 04 03"},
    {"oid 2.999", [] { return oid("2.999"); }, "06 02 88 37"},
    {"oid first subidentifier past 32 bits", [] { return oid("2.4294967295"); }, "06 05 90 80 80 80 4F"},
    {"oid 0.39", [] { return oid("0.39"); }, "06 01 27"},
    {"oid 1.39", [] { return oid("1.39"); }, "06 01 4F"},
    {"oid zero and 128 arcs", [] { return oid("2.5.0.128"); }, "06 04 55 00 81 00"},
    {"string printable", [] { return string("printable", "abc"); }, "13 03 61 62 63"},
    {"string utf8", [] { return string("utf8", "x"); }, "0C 01 78"},
    {"string ia5", [] { return string("ia5", "x"); }, "16 01 78"},
    {"set ia5", [] { return set("2.5.4.3", "ia5", "ab"); }, "31 0B 30 09 06 03 55 04 03 16 02 61 62"},
    {"set by name", [] { return set("commonName", "printable", "Alice"); },
     "31 0E 30 0C 06 03 55 04 03 13 05 'Alice'"},
    {"utc drops fraction", [] { return utc(at(2024, 1, 2, 3, 4, 5, 678'000'000)); }, "17 0D '240102030405Z'"},
    {"utc last year", [] { return utc(at(2049, 12, 31, 23, 59, 59)); }, "17 0D '491231235959Z'"},
    {"utc first year", [] { return utc(at(1950, 1, 1)); }, "17 0D '500101000000Z'"},
    {"general whole second", [] { return general(at(2024, 1, 2, 3, 4, 5)); }, "18 0F '20240102030405Z'"},
    {"general keeps trailing zero", [] { return general(at(2024, 1, 2, 3, 4, 5, 120'000'000)); },
     "18 13 '20240102030405.120Z'"},
    {"general drops sub-millisecond", [] { return general(at(2024, 1, 2, 3, 4, 5, 999'000)); },
     "18 0F '20240102030405Z'"},
    {"general before 1970", [] { return general(at(1969, 12, 31, 23, 59, 59, 500'000'000)); },
     "18 13 '19691231235959.500Z'"},
    {"general offset stays out of text", [] { return general(at(2024, 1, 2), 3600); },
     "18 0F '20240102000000Z'"},
    {"general year 0", [] { return general(at(0, 1, 1)); }, "18 0F '00000101000000Z'"},
    {"general year 9999", [] { return general(at(9999, 12, 31, 23, 59, 59, 999'000'000)); },
     "18 13 '99991231235959.999Z'"},
    {"date utc", [] { return date("utc", at(2049, 12, 31)); }, "17 0D '491231000000Z'"},
    {"date general", [] { return date("general", at(1999, 1, 1)); }, "18 0F '19990101000000Z'"},
    {"date default 2024", [] { return date("default", at(2024, 6, 1)); }, "17 0D '240601000000Z'"},
    {"date default local 2050", [] { return date("default", at(2049, 12, 31, 23, 30)); },
     "18 0F '20491231233000Z'", 3600},
    {"date default local 2049, utc 2050", [] { return date("default", at(2050, 1, 1, 0, 30)); },
     "18 0F '20500101003000Z'", -3600},
    {"date other kind local 2049", [] { return date("whatever", at(2049, 12, 31, 23, 30)); },
     "17 0D '491231233000Z'", -3600},
    {"date default 1949", [] { return date("default", at(1949, 12, 31)); }, "18 0F '19491231000000Z'"},
    {"bits with count", [] { return bits({0xF0}, 4); }, "03 02 04 F0"},
    {"bits without count", [] { return bits({0xF0}, std::nullopt); }, "03 02 00 F0"},
    {"bits empty", [] { return bits({}, std::nullopt); }, "03 01 00"},
    {"bits count unchecked", [] { return bits({0xFF}, 9); }, "03 02 09 FF"},
    {"explicit null", [] { return context("explicit", 1, null()); }, "A1 02 05 00"},
    {"explicit undefined", [] { return context("explicit", 0, undefined()); }, "A0 00"},
    {"explicit tag 31", [] { return context("explicit", 31, null()); }, "BF 1F 02 05 00"},
    {"explicit tag 128", [] { return context("explicit", 128, null()); }, "BF 81 00 02 05 00"},
    {"explicit largest tag", [] { return context("explicit", UINT32_MAX, null()); },
     "BF 8F FF FF FF 7F 02 05 00"},
    {"implicit octets", [] { return context("implicit", 1, octets(from_hex("01 02"))); }, "81 02 01 02"},
    {"implicit sequence stays primitive", [] { return context("implicit", 2, seq(null())); }, "82 02 05 00"},
    {"implicit null", [] { return context("implicit", 0, null()); }, "80 00"},
    {"implicit tag 31", [] { return context("implicit", 31, null()); }, "9F 1F 00"},
    {"implicit skips high-tag header", [] { return context("implicit", 0, context("explicit", 31, null())); },
     "80 02 05 00"},
    {"implicit of raw contents", [] { return context("implicit", 0, raw("AA BB")); }, "80 02 AA BB"},
    {"context without value",
     [] {
       return make_object(ContextValue{"explicit", nullptr, 0});
     },
     "A0 00"},
};

TEST(DerWriting, EncodesTable) {
  for (const auto& row : kEncodes) {
    SCOPED_TRACE(row.name);
    OffsetScope zone(row.offset);
    auto encoded = encode_tree(row.make());
    ASSERT_TRUE(encoded.ok()) << encoded.failure().display();
    EXPECT_EQ(to_hex(*encoded), to_hex(from_hex(row.hex)));
  }
}

struct FailRow {
  const char* name;
  ASN1Data (*make)();
  ErrorKind kind;
  const char* message = nullptr;  // a parse failure of the conversion, in place of the kind
};

const FailRow kFailures[] = {
    // Only the three string types are written.
    {"text node", [] { return ASN1Data{Text{"x"}}; }, ErrorKind::InvalidSimpleTypesOnly},
    // A failure deep inside ends the whole encoding.
    {"text in array", [] { return seq(null(), seq(ASN1Data{Text{"x"}})); },
     ErrorKind::InvalidSimpleTypesOnly},
    // Raw octets are never built from a JavaScript value, except as the contents of an implicit tag.
    {"raw in array", [] { return seq(raw("05 00")); }, ErrorKind::InvalidSimpleTypesOnly},
    // String kinds compare exactly.
    {"string kind capitalised", [] { return string("Printable", "abc"); }, ErrorKind::UnknownStringFormat},
    // A set value is a string and needs a known kind.
    {"set value kind", [] { return set("2.5.4.3", "unknown", "x"); }, ErrorKind::UnknownStringFormat},
    // The first arc is 0, 1 or 2.
    {"oid first arc 3", [] { return oid("3.1"); }, ErrorKind::UnknownOid},
    // Text without a dot is a name, and "1" is not registered.
    {"oid unregistered name", [] { return oid("1"); }, ErrorKind::UnknownOid},
    // Every piece is an unsigned decimal.
    {"oid empty piece", [] { return oid("2.5..4"); }, ErrorKind::UnknownOid,
     "cannot parse integer from empty string"},
    // Under first arc 0 or 1 the second arc is below 40.
    {"oid 0.40", [] { return oid("0.40"); }, ErrorKind::UnknownOid},
    {"oid 1.40", [] { return oid("1.40"); }, ErrorKind::UnknownOid},
    // The attribute type is an identifier like any other.
    {"set bad type", [] { return set("nope", "ia5", "x"); }, ErrorKind::UnknownOid},
    // A date object needs a kind.
    {"date without kind", [] { return date(std::nullopt, at(2024, 1, 1)); }, ErrorKind::UnknownDateFormat},
    // UTCTime carries only the UTC years 1950..2049.
    {"date utc 2050", [] { return date("utc", at(2050, 1, 1)); }, ErrorKind::InvalidUtcTime},
    {"date utc 1949", [] { return date("utc", at(1949, 12, 31, 23, 59, 59)); }, ErrorKind::InvalidUtcTime},
    {"utc node 1949", [] { return utc(at(1949, 12, 31, 23, 59, 59)); }, ErrorKind::InvalidUtcTime},
    {"utc node 2050", [] { return utc(at(2050, 1, 1)); }, ErrorKind::InvalidUtcTime},
    // GeneralizedTime carries four-digit years only.
    {"general node 10000", [] { return general(at(10000, 1, 1)); }, ErrorKind::InvalidDataEncoding},
    {"general node -1", [] { return general(at(-1, 12, 31)); }, ErrorKind::InvalidDataEncoding},
    {"date general 10000", [] { return date("general", at(10000, 1, 1)); }, ErrorKind::InvalidDataEncoding},
    {"date default 10000", [] { return date("default", at(10000, 1, 1)); }, ErrorKind::InvalidDataEncoding},
    // Implicit tagging needs a complete inner header: none at all here,
    {"implicit undefined", [] { return context("implicit", 0, undefined()); }, ErrorKind::UknownContext},
    // Context kinds compare exactly; other kinds are refused, not skipped.
    {"context kind capitalised", [] { return context("EXPLICIT", 0, null()); },
     ErrorKind::InvalidContextNonSequence},
    {"object node without object", [] { return ASN1Data{ObjectNode{}}; }, ErrorKind::UnknownObject},
};

TEST(DerWriting, FailuresTable) {
  for (const auto& row : kFailures) {
    SCOPED_TRACE(row.name);
    OffsetScope zone(0);
    auto encoded = encode_tree(row.make());
    ASSERT_FALSE(encoded.ok());
    if (row.message)
      EXPECT_EQ(encoded.failure().display(), row.message);
    else
      EXPECT_TRUE(encoded.failure().is_kind(row.kind)) << encoded.failure().display();
  }
}

TEST(DerWriting, LengthForms) {
  const struct {
    size_t size;
    const char* header;
  } kRows[] = {
      {0, "04 00"},         {127, "04 7F"},         {128, "04 81 80"},         {255, "04 81 FF"},
      {256, "04 82 01 00"}, {65535, "04 82 FF FF"}, {65536, "04 83 01 00 00"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.size);
    Bytes contents(row.size);
    for (size_t i = 0; i < row.size; ++i) contents[i] = static_cast<uint8_t>(i % 251);
    Bytes expected = from_hex(row.header);
    expected.insert(expected.end(), contents.begin(), contents.end());
    auto encoded = encode_tree(octets(contents));
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(*encoded, expected);
    // An implicit tag keeps the contents whatever the form of the inner length.
    auto tagged = encode_tree(context("implicit", 0, octets(contents)));
    ASSERT_TRUE(tagged.ok());
    expected[0] = 0x80;
    EXPECT_EQ(*tagged, expected);
  }
}

// 200 SEQUENCEs around 1 MiB: every level adds 30 83 and a three-octet length.
TEST(DerWriting, DeepNestingAroundLargeOctets) {
  constexpr size_t kLevels = 200;
  constexpr size_t kContents = size_t{1} << 20;
  Bytes contents(kContents);
  for (size_t i = 0; i < kContents; ++i) contents[i] = static_cast<uint8_t>(i % 251);
  ASN1Data tree = octets(contents);
  for (size_t i = 0; i < kLevels; ++i) tree = seq(std::move(tree));

  auto encoded = encode_tree(tree);
  ASSERT_TRUE(encoded.ok());
  const Bytes& out = *encoded;
  ASSERT_EQ(out.size(), kContents + 5 + kLevels * 5);
  for (size_t level = 0; level <= kLevels; ++level) {
    const size_t at = level * 5;
    const size_t length = out.size() - at - 5;
    SCOPED_TRACE(level);
    EXPECT_EQ(out[at], level < kLevels ? 0x30 : 0x04);
    EXPECT_EQ(out[at + 1], 0x83);
    EXPECT_EQ((size_t{out[at + 2]} << 16) | (size_t{out[at + 3]} << 8) | out[at + 4], length);
  }
  EXPECT_TRUE(std::equal(contents.begin(), contents.end(), out.end() - kContents));
}

// The writer goes last value first, so values before a large one are
// written after it: 50000 NULLs, far more than headers need, outgrow the
// room the block keeps in front of the large value and move it intact.
TEST(DerWriting, ManyValuesBeforeLargeOctets) {
  constexpr size_t kNulls = 50000;
  constexpr size_t kContents = size_t{1} << 20;
  Bytes contents(kContents);
  for (size_t i = 0; i < kContents; ++i) contents[i] = static_cast<uint8_t>(i % 251);
  std::vector<ASN1Data> members;
  for (size_t i = 0; i < kNulls; ++i) members.push_back(null());
  members.push_back(octets(contents));

  auto encoded = encode_tree(ASN1Data{Array{std::move(members)}});
  ASSERT_TRUE(encoded.ok());
  const size_t length = 2 * kNulls + 5 + kContents;
  Bytes expected = {0x30, 0x83, static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                    static_cast<uint8_t>(length)};
  for (size_t i = 0; i < kNulls; ++i) expected.insert(expected.end(), {0x05, 0x00});
  expected.insert(expected.end(), {0x04, 0x83, 0x10, 0x00, 0x00});
  expected.insert(expected.end(), contents.begin(), contents.end());
  EXPECT_EQ(*encoded, expected);
}

ASN1Data nested_arrays(size_t levels) {
  ASN1Data tree = null();
  for (size_t i = 0; i < levels; ++i) tree = seq(std::move(tree));
  return tree;
}

TEST(DerWriting, DepthLimit) {
  EXPECT_TRUE(encode_tree(nested_arrays(kMaxDepth)).ok());
  // One level past the limit fails instead of recursing on.
  auto deeper = encode_tree(nested_arrays(kMaxDepth + 1));
  ASSERT_FALSE(deeper.ok());
  EXPECT_EQ(deeper.failure().display(),
            "InvalidArg, Nesting deeper than " + std::to_string(kMaxDepth) + " levels");
}

// An implicit tag takes the place of a complete inner header, of any form,
// whatever length it states; octets that end inside the header are refused.
TEST(DerWriting, ImplicitTagStripsTheInnerHeader) {
  const struct {
    const char* inner;
    const char* tagged;  // nullptr: refused
  } kRows[] = {
      {"04 81 02 AA BB", "80 02 AA BB"},  // long length form
      {"04 05 AA", "80 01 AA"},           // the stated length is not compared
      {"1F 81 01 00", "80 00"},           // high tag number
      {"", nullptr},                      // no header at all
      {"1F 81", nullptr},                 // the high tag number runs out
      {"04", nullptr},                    // no length octet
      {"04 82 01", nullptr},              // the long length form runs out
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.inner);
    ForwardDer out;
    const ForwardDer::Frame frame = out.open();
    out.raw(from_hex(row.inner));
    const bool closed = out.close_implicit(frame, 0);
    EXPECT_EQ(closed, row.tagged != nullptr);
    if (!closed) continue;
    std::vector<DerGap> gaps;
    const auto der = out.assemble(gaps);
    EXPECT_EQ(to_hex(Bytes(der.begin(), der.end())), to_hex(from_hex(row.tagged)));
  }
}

TEST(TimeFormat, UtcTimeCarriesYears1950To2049) {
  EXPECT_FALSE(utc_time_can_carry(at(1949, 12, 31, 23, 59, 59, 999'000'000)));
  EXPECT_TRUE(utc_time_can_carry(at(1950, 1, 1)));
  EXPECT_TRUE(utc_time_can_carry(at(2049, 12, 31, 23, 59, 59, 999'000'000)));
  EXPECT_FALSE(utc_time_can_carry(at(2050, 1, 1)));
}

}  // namespace
}  // namespace asn1
