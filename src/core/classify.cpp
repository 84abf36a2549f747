// First-octet classification of records.
#include "core/classify.hpp"

#include <utility>

namespace asn1 {

DecoderRecord classify(Bytes data) {
  // The facts are copied out of the borrowing view first, because the move below takes the bytes
  // away.
  const TagFacts facts = classify_view(data);
  return DecoderRecord{facts, std::move(data)};
}

RecordView view_of(const DecoderRecord& record) { return RecordView{record, record.data}; }

}  // namespace asn1
