// A byte buffer filled back to front, so that each TLV header is written
// after its contents, when their length is known, and no contents are copied
// once per nesting level.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "core/model.hpp"

namespace asn1 {

// The output grows toward the front of one block, so contents written
// before their header never move again until finish(); mark() and
// written_since() measure what a nested value added. Example: put_bytes(01 02)
// then put_header(kUniversal, 4, 2) finishes as 04 02 01 02.
class DerBuffer {
 public:
  // Leading identifier bits: class and constructed flag.
  static constexpr uint8_t kUniversal = 0x00;
  static constexpr uint8_t kContext = 0x80;
  static constexpr uint8_t kConstructed = 0x20;

  [[nodiscard]] size_t mark() const { return block_.size() - start_; }
  [[nodiscard]] size_t written_since(size_t mark) const { return this->mark() - mark; }

  void put(uint8_t octet) { *claim_front(1) = octet; }
  void put_bytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) std::memcpy(claim_front(bytes.size()), bytes.data(), bytes.size());
  }

  // Base 128, most significant group first, bit 8 on all but the last octet,
  // in the fewest octets (0 is the single octet 00).
  void put_base128(uint64_t value) {
    put(static_cast<uint8_t>(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7) put(static_cast<uint8_t>(0x80 | (value & 0x7F)));
  }

  // Identifier and minimal definite length of a TLV whose contents are the
  // last `length` octets written.
  void put_header(uint8_t class_and_form, uint32_t tag, size_t length) {
    if (length < 0x80) {
      put(static_cast<uint8_t>(length));
    } else {
      uint8_t count = 0;
      for (; length != 0; length >>= 8, ++count) put(static_cast<uint8_t>(length));
      put(static_cast<uint8_t>(0x80 | count));
    }
    if (tag <= 30) {
      put(static_cast<uint8_t>(class_and_form | tag));
    } else {
      put_base128(tag);
      put(static_cast<uint8_t>(class_and_form | 0x1F));
    }
  }

  // Puts what a routine appends to a Bytes; the scratch vector is reused so
  // that no call allocates once it has grown.
  template <typename AppendForward>
  void put_forward(AppendForward&& append) {
    scratch_.clear();
    append(scratch_);
    put_bytes(scratch_);
  }

  // Octet i of the output so far; i must be below mark().
  [[nodiscard]] uint8_t front(size_t i) const { return block_[start_ + i]; }

  // Removes the first n octets of the output so far; n must not exceed mark().
  void drop_front(size_t n) { start_ += n; }

  [[nodiscard]] Bytes finish() && {
    const size_t size = mark();
    if (size != 0) std::memmove(block_.data(), block_.data() + start_, size);
    block_.resize(size);
    return std::move(block_);
  }

 private:
  // n octets just before the output so far; growing doubles the block, so
  // the copies stay linear in the output.
  uint8_t* claim_front(size_t n) {
    if (start_ < n) {
      const size_t size = mark();
      Bytes larger(std::max({block_.size() * 2, size + n, kFirstBlock}));
      const size_t new_start = larger.size() - size;
      if (size != 0) std::memcpy(larger.data() + new_start, block_.data() + start_, size);
      block_ = std::move(larger);
      start_ = new_start;
    }
    start_ -= n;
    return block_.data() + start_;
  }

  // Large enough for a typical certificate in one block: every regrowth is
  // an allocation and a copy.
  static constexpr size_t kFirstBlock = 2048;

  Bytes block_;  // the output is block_[start_, end)
  size_t start_ = 0;
  Bytes scratch_;
};

}  // namespace asn1
