// First-octet classification of records.
#include "core/classify.hpp"

#include <utility>

namespace asn1 {

RecordView classify_view(ByteView data) {
  const uint8_t b = data.empty() ? 0x05 : data[0];
  RecordView view;
  view.data = data;
  if (b == 0x30 || b == 0x31) {
    // SEQUENCE and SET: the constructed bit is deliberately not recorded.
    view.tag = b & 0x1F;
  } else if (b < 0x40) {
    // The constructed bit stays part of the number, so 0x24 is tag 36.
    view.tag = b;
    view.constructed = b >= 0x20;
  } else {
    // Application and private classes read as universal; context is kept.
    view.tag = b & 0x1F;
    view.constructed = (b & 0x20) != 0;
    if (b >= 0x80 && b <= 0xBF) {
      view.tag_class = TagClass::Context;
      view.kind = ValueKind::Object;
      return view;
    }
  }
  view.kind = kind_of_tag(view.tag);
  return view;
}

DecoderRecord classify(Bytes data) {
  const TagFacts facts = classify_view(data);
  return DecoderRecord{facts, std::move(data)};
}

RecordView view_of(const DecoderRecord& record) { return RecordView{record, record.data}; }

}  // namespace asn1
