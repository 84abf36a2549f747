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

// Classifies by the first octet only (0x05 for empty bytes); never fails.
RecordView classify_view(ByteView data);
// The same, taking the bytes over into an owning record.
DecoderRecord classify(Bytes data);

// The borrowed view of an owning record.
RecordView view_of(const DecoderRecord& record);

}  // namespace asn1
