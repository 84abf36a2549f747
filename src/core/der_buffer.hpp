// A byte buffer filled back to front, so that each TLV header is written
// after its contents, when their length is known, and nothing is copied twice.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/model.hpp"

namespace asn1 {

// The encoding is kept reversed while it grows; mark() and written_since()
// measure what a nested value added. Example: put_bytes(01 02) then
// put_header(kUniversal, 4, 2) finishes as 04 02 01 02.
class DerBuffer {
 public:
  // Leading identifier bits: class and constructed flag.
  static constexpr uint8_t kUniversal = 0x00;
  static constexpr uint8_t kContext = 0x80;
  static constexpr uint8_t kConstructed = 0x20;

  [[nodiscard]] size_t mark() const { return reversed_.size(); }
  [[nodiscard]] size_t written_since(size_t mark) const { return reversed_.size() - mark; }

  void put(uint8_t octet) { reversed_.push_back(octet); }
  void put_bytes(std::span<const uint8_t> bytes) { reversed_.insert(reversed_.end(), bytes.rbegin(), bytes.rend()); }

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

  // Lets a routine that appends to a Bytes in output order write in place.
  template <typename AppendForward>
  void put_forward(AppendForward&& append) {
    const size_t start = reversed_.size();
    append(reversed_);
    std::reverse(reversed_.begin() + static_cast<std::ptrdiff_t>(start), reversed_.end());
  }

  // Octet i, in output order, of the octets written last (the front of the
  // output so far); i must be below the number written.
  [[nodiscard]] uint8_t front(size_t i) const { return reversed_[reversed_.size() - 1 - i]; }

  // Removes the first n octets, in output order, of those written last.
  void drop_front(size_t n) { reversed_.resize(reversed_.size() - n); }

  [[nodiscard]] Bytes finish() && {
    std::reverse(reversed_.begin(), reversed_.end());
    return std::move(reversed_);
  }

 private:
  Bytes reversed_;
};

}  // namespace asn1
