// A byte buffer filled front to back with one room check per write, not
// one per octet: what the decoding program is written into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "core/short_copy.hpp"

namespace asn1::addon {

// The block is never cleared (only what is written is ever read), so that
// room reserved for a large value costs nothing until it is written.
// Example: put(1) then put_raw(uint16_t{0x0302}) holds 01 02 03.
class AppendBuffer {
 public:
  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] size_t capacity() const { return capacity_; }
  [[nodiscard]] uint8_t* data() { return block_.get(); }
  [[nodiscard]] std::span<const uint8_t> bytes() const { return {block_.get(), size_}; }

  // n octets at the end, for the caller to fill.
  uint8_t* claim(size_t n) {
    if (capacity_ - size_ < n) grow(n);
    uint8_t* at = block_.get() + size_;
    size_ += n;
    return at;
  }
  void put(uint8_t octet) { *claim(1) = octet; }
  // The octets of a number, little-endian as on the machines Node runs on.
  template <typename T>
  void put_raw(T value) {
    std::memcpy(claim(sizeof value), &value, sizeof value);
  }
  void append(std::span<const uint8_t> octets) {
    // Texts and small values are short: up to 32 octets are copied inline.
    if (!octets.empty()) copy_short<32>(claim(octets.size()), octets.data(), octets.size());
  }

  // The octets padded with zeros to a whole number of 32-bit words.
  void append_words(std::span<const uint8_t> octets) {
    const size_t n = octets.size();
    if (n == 0) return;
    uint8_t* at = claim((n + 3) & ~size_t{3});
    if (n & 3) std::memset(at + (n & ~size_t{3}), 0, 4);
    copy_short<32>(at, octets.data(), n);
  }

  // Drops what was written after the first `size` octets; `size` is at most size().
  void truncate(size_t size) { size_ = size; }
  void clear() { size_ = 0; }
  // Room for `capacity` octets in all, so that writing up to that many moves nothing.
  void reserve(size_t capacity) {
    if (capacity > capacity_) reallocate(capacity);
    later_ = 0;
  }
  // Room for `now` octets, and for `later` in all once more is written, so
  // that room an input may need is claimed only when it shows it does. The
  // block of `now` octets is kept through that growth for release().
  void reserve(size_t now, size_t later) {
    reserve(now);
    if (later > capacity_) later_ = later;
  }
  // Gives the block back, and takes up again the one kept through a growth, if any.
  void release() {
    block_ = std::move(kept_);
    capacity_ = kept_capacity_;
    size_ = kept_capacity_ = 0;
  }

 private:
  // Out of line, so that every write inlines to a compare and a store.
  void grow(size_t n);
  void reallocate(size_t capacity);

  std::unique_ptr<uint8_t[]> block_;
  size_t size_ = 0;
  size_t capacity_ = 0;
  size_t later_ = 0;  // the room of the next growth, which keeps the block it leaves
  std::unique_ptr<uint8_t[]> kept_;
  size_t kept_capacity_ = 0;
};

}  // namespace asn1::addon
