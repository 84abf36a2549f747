// First-octet classification: the tag, class, constructed flag and decoding
// kind that a byte vector's first identifier octet announces.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/ber_reader.hpp"
#include "core/model.hpp"
#include "core/universal_tags.hpp"

namespace asn1 {

// A record that borrows its bytes: the unit the decoder works on, so that
// nested elements are never copied.
struct RecordView : TagFacts {
  ByteView data;
};

// The facts that first octet `b` announces.
constexpr TagFacts facts_of_first_octet(uint8_t b) {
  TagFacts facts;
  if (b == 0x30 || b == 0x31) {
    // SEQUENCE and SET: the constructed bit is deliberately not recorded.
    facts.tag = b & 0x1F;
  } else if (b < 0x40) {
    // The constructed bit stays part of the number, so 0x24 is tag 36.
    facts.tag = b;
    facts.constructed = b >= 0x20;
  } else {
    // Application and private classes read as universal; context is kept.
    facts.tag = b & 0x1F;
    facts.constructed = (b & 0x20) != 0;
    if (b >= 0x80 && b <= 0xBF) {
      facts.tag_class = TagClass::Context;
      facts.kind = ValueKind::Object;
      return facts;
    }
  }
  facts.kind = kind_of_tag(facts.tag);
  return facts;
}

// Every first octet's facts, so that classifying is one load.
inline constexpr std::array<TagFacts, 256> kFirstOctetFacts = [] {
  std::array<TagFacts, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = facts_of_first_octet(static_cast<uint8_t>(b));
  return table;
}();

// The facts of the TLV at the start of `data` (those of 0x05 for empty bytes).
inline const TagFacts& classify_facts(ByteView data) {
  return kFirstOctetFacts[data.empty() ? 0x05 : data[0]];
}

// Classifies by the first octet only (0x05 for empty bytes); never fails.
inline RecordView classify_view(ByteView data) { return RecordView{classify_facts(data), data}; }
// The same, taking the bytes over into an owning record.
DecoderRecord classify(Bytes data);

// The borrowed view of an owning record.
RecordView view_of(const DecoderRecord& record);

}  // namespace asn1
