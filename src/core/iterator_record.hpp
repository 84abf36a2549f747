// The walk over the elements of one SEQUENCE: a private copy of its bytes,
// the element TLVs split from them, their count and the read position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/decode.hpp"

namespace asn1 {

class IteratorRecord {
 public:
  // Splits a copy of `sequence`; bytes that are not a well-formed constructed
  // SEQUENCE give no items. Fails (MalformedData) only for indefinite lengths
  // nested deeper than kMaxDepth. The items view the record's own copy, so
  // they stay valid wherever the record goes.
  [[nodiscard]] static Result<std::unique_ptr<IteratorRecord>> split(ByteView sequence) {
    std::unique_ptr<IteratorRecord> record(new IteratorRecord(Bytes(sequence.begin(), sequence.end())));
    ASN1_TRY_ASSIGN(record->walk_, split_sequence(record->bytes_));
    return record;
  }
  IteratorRecord(const IteratorRecord&) = delete;
  IteratorRecord& operator=(const IteratorRecord&) = delete;

  uint64_t count() const { return walk_.count; }
  // Classifies and decodes the next element: nothing at the end, or the
  // element's decoding failure. The position only moves forward.
  [[nodiscard]] Result<std::optional<ASN1Data>> next(Nesting& nesting) {
    return next_element(walk_, nesting);
  }

 private:
  explicit IteratorRecord(Bytes bytes) : bytes_(std::move(bytes)) {}

  Bytes bytes_;
  SequenceIterator walk_;
};

}  // namespace asn1
