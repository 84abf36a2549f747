// The walk over the elements of one SEQUENCE: the element TLVs, their count
// and the index of the next one to take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/model.hpp"

namespace asn1 {

class IteratorRecord {
 public:
  IteratorRecord() = default;
  explicit IteratorRecord(std::vector<Bytes> items) : items_(std::move(items)), count_(items_.size()) {}

  uint64_t count() const { return count_; }
  // The next element TLV, or nothing at the end; the position only moves forward.
  std::optional<std::span<const uint8_t>> next() {
    if (position_ == count_) return std::nullopt;
    return std::span<const uint8_t>(items_[position_++]);
  }

 private:
  std::vector<Bytes> items_;
  uint64_t count_ = 0;
  uint64_t position_ = 0;
};

}  // namespace asn1
