// The universal tags, each once: its number, the kind the decoder reads it
// as (which fixes its JavaScript shape), whether its contents are read as
// text, and for the three named string types their kind text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model.hpp"

namespace asn1 {

inline constexpr uint32_t kTagBoolean = 1;
inline constexpr uint32_t kTagInteger = 2;
inline constexpr uint32_t kTagBitString = 3;
inline constexpr uint32_t kTagOctetString = 4;
inline constexpr uint32_t kTagNull = 5;
inline constexpr uint32_t kTagOid = 6;
inline constexpr uint32_t kTagUtf8String = 12;
inline constexpr uint32_t kTagSequence = 16;
inline constexpr uint32_t kTagSet = 17;
inline constexpr uint32_t kTagNumericString = 18;
inline constexpr uint32_t kTagPrintableString = 19;
inline constexpr uint32_t kTagT61String = 20;
inline constexpr uint32_t kTagVideotexString = 21;
inline constexpr uint32_t kTagIa5String = 22;
inline constexpr uint32_t kTagUtcTime = 23;
inline constexpr uint32_t kTagGeneralizedTime = 24;
inline constexpr uint32_t kTagGraphicString = 25;
inline constexpr uint32_t kTagVisibleString = 26;
inline constexpr uint32_t kTagGeneralString = 27;
inline constexpr uint32_t kTagUniversalString = 28;
inline constexpr uint32_t kTagBmpString = 30;

struct UniversalTag {
  ValueKind kind = ValueKind::Unknown;
  // Contents read as text: UTF-8 as they are, or converted from UTF-16
  // (BMPString) or UCS-4 (UniversalString).
  bool character_string = false;
  // UTF8String, PrintableString and IA5String: the kind text of a naming
  // attribute's value and of a string object.
  std::string_view kind_text;
};

constexpr UniversalTag tag_row(ValueKind kind, bool character_string = false,
                               std::string_view kind_text = {}) {
  return UniversalTag{kind, character_string, kind_text};
}

// Indexed by tag number; numbers past the table are Unknown.
inline constexpr std::array<UniversalTag, 31> kUniversalTags = [] {
  std::array<UniversalTag, 31> tags{};
  tags[kTagBoolean] = tag_row(ValueKind::Bool);
  tags[kTagInteger] = tag_row(ValueKind::Integer);
  tags[kTagBitString] = tag_row(ValueKind::Object);
  tags[kTagOctetString] = tag_row(ValueKind::OctetString);
  tags[kTagNull] = tag_row(ValueKind::Null);
  tags[kTagOid] = tag_row(ValueKind::Object);
  tags[kTagUtf8String] = tag_row(ValueKind::String, true, "utf8");
  tags[kTagSequence] = tag_row(ValueKind::Sequence);
  tags[kTagSet] = tag_row(ValueKind::Object);
  tags[kTagNumericString] = tag_row(ValueKind::OtherString, true);
  tags[kTagPrintableString] = tag_row(ValueKind::String, true, "printable");
  tags[kTagT61String] = tag_row(ValueKind::OtherString);
  tags[kTagVideotexString] = tag_row(ValueKind::OtherString);
  tags[kTagIa5String] = tag_row(ValueKind::String, true, "ia5");
  tags[kTagUtcTime] = tag_row(ValueKind::Time);
  tags[kTagGeneralizedTime] = tag_row(ValueKind::Time);
  tags[kTagGraphicString] = tag_row(ValueKind::OtherString);
  tags[kTagVisibleString] = tag_row(ValueKind::OtherString, true);
  tags[kTagGeneralString] = tag_row(ValueKind::OtherString, true);
  tags[kTagUniversalString] = tag_row(ValueKind::OtherString, true);
  tags[kTagBmpString] = tag_row(ValueKind::OtherString, true);
  return tags;
}();

// The row of universal tag `number`; an Unknown row for numbers past the
// table. A reference rather than a pointer: GCC's UBSan instrumentation makes
// a pointer test in these constexpr lookups not a constant expression.
inline constexpr UniversalTag kUnknownUniversalTag{};

constexpr const UniversalTag& universal_tag(uint32_t number) {
  return number < kUniversalTags.size() ? kUniversalTags[number] : kUnknownUniversalTag;
}

constexpr ValueKind kind_of_tag(uint32_t number) { return universal_tag(number).kind; }

constexpr bool is_character_string_tag(uint32_t number) { return universal_tag(number).character_string; }

// UTF8String, PrintableString or IA5String.
constexpr bool is_named_string_tag(uint32_t number) { return !universal_tag(number).kind_text.empty(); }

// The kind text of universal tag `number`; "unknown" for tags other than
// the three named string types.
constexpr std::string_view string_kind_of(uint32_t number) {
  const std::string_view text = universal_tag(number).kind_text;
  return text.empty() ? "unknown" : text;
}

// The tag number of a kind text, compared exactly; none for any other text.
// Only the named string types have one.
constexpr std::optional<uint32_t> tag_of_string_kind(std::string_view kind) {
  for (const uint32_t number : {kTagUtf8String, kTagPrintableString, kTagIa5String})
    if (kUniversalTags[number].kind_text == kind) return number;
  return std::nullopt;
}

}  // namespace asn1
