// First-octet classification: the tag, class, constructed flag and decoding
// kind that a byte vector's first identifier octet announces.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/ber_reader.hpp"
#include "core/model.hpp"

namespace asn1 {

// Decoding kind of each universal tag number 0..30; every other number is Unknown.
inline constexpr std::array<ValueKind, 31> kKindByTag = {
    ValueKind::Unknown,     ValueKind::Bool,        ValueKind::Integer,     ValueKind::Object,
    ValueKind::OctetString, ValueKind::Null,        ValueKind::Object,      ValueKind::Unknown,
    ValueKind::Unknown,     ValueKind::Unknown,     ValueKind::Unknown,     ValueKind::Unknown,
    ValueKind::String,      ValueKind::Unknown,     ValueKind::Unknown,     ValueKind::Unknown,
    ValueKind::Sequence,    ValueKind::Object,      ValueKind::OtherString, ValueKind::String,
    ValueKind::OtherString, ValueKind::OtherString, ValueKind::String,      ValueKind::Time,
    ValueKind::Time,        ValueKind::OtherString, ValueKind::OtherString, ValueKind::OtherString,
    ValueKind::OtherString, ValueKind::Unknown,     ValueKind::OtherString,
};

// The universal tags whose contents the decoder reads as text: UTF8String,
// NumericString, PrintableString, IA5String, VisibleString, GeneralString,
// UniversalString and BMPString.
constexpr bool is_character_string_tag(uint32_t tag) {
  switch (tag) {
    case 12:
    case 18:
    case 19:
    case 22:
    case 26:
    case 27:
    case 28:
    case 30:
      return true;
    default:
      return false;
  }
}

// The kind text of a naming attribute's value of universal tag `tag`.
constexpr std::string_view string_kind_of(uint32_t tag) {
  switch (tag) {
    case 12:
      return "utf8";
    case 22:
      return "ia5";
    case 19:
      return "printable";
    default:
      return "unknown";
  }
}

// A record that borrows its bytes: the unit the decoder works on, so that
// nested elements are never copied.
struct RecordView : TagFacts {
  ByteView data;
};

// Classifies by the first octet only (0x05 for empty bytes); never fails.
RecordView classify_view(ByteView data);
// The same, taking the bytes over into an owning record.
DecoderRecord classify(Bytes data);

// The borrowed view of an owning record.
RecordView view_of(const DecoderRecord& record);

}  // namespace asn1
