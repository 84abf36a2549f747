// The walk over the elements of one SEQUENCE: a private copy of its bytes,
// the element TLVs split from them, their count and the read position.
#pragma once

#include <cstdint>
#include <optional>

#include "core/decode.hpp"

namespace asn1 {

class IteratorRecord {
 public:
  // Splits `sequence` (bytes that are not a well-formed constructed SEQUENCE
  // give no items). The items view the record's own copy, so it stays valid
  // wherever the record goes.
  explicit IteratorRecord(ByteView sequence)
      : bytes_(sequence.begin(), sequence.end()), walk_(split_sequence(bytes_)) {}
  IteratorRecord(const IteratorRecord&) = delete;
  IteratorRecord& operator=(const IteratorRecord&) = delete;

  uint64_t count() const { return walk_.count; }
  // Classifies and decodes the next element: nothing at the end, or the
  // element's decoding failure. The position only moves forward.
  [[nodiscard]] Result<std::optional<ASN1Data>> next(Nesting& nesting) { return next_element(walk_, nesting); }

 private:
  Bytes bytes_;
  SequenceIterator walk_;
};

}  // namespace asn1
