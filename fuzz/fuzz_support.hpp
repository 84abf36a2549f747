// What the fuzz targets share: the trap that marks a broken rule, and a
// source of typed choices drawn from the fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace asn1::fuzz {

// A failed check is a finding: libFuzzer reports the trap and keeps the input.
inline void check(bool holds) {
  if (!holds) __builtin_trap();
}

// Draws choices front to back; once the input is used up every draw gives its
// smallest value, so any input builds a finite value. Our own rather than
// clang's FuzzedDataProvider, so that the g++ replay build needs no clang
// header.
class ByteSource {
 public:
  explicit ByteSource(std::span<const uint8_t> input) : rest_(input) {}

  bool empty() const { return rest_.empty(); }

  uint8_t byte() {
    if (rest_.empty()) return 0;
    const uint8_t b = rest_[0];
    rest_ = rest_.subspan(1);
    return b;
  }
  bool flag() { return byte() & 1; }

  // An unsigned value of `octets` bytes, most significant first.
  uint64_t bits(size_t octets) {
    uint64_t value = 0;
    for (size_t i = 0; i < octets; ++i) value = (value << 8) | byte();
    return value;
  }
  // A value in [low, high], high - low below 2^64 - 1.
  int64_t in_range(int64_t low, int64_t high) {
    const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low) + 1;
    size_t octets = 0;
    for (uint64_t s = span - 1; s != 0; s >>= 8) ++octets;
    return static_cast<int64_t>(static_cast<uint64_t>(low) + bits(octets) % span);
  }
  // Up to `max` bytes, the count drawn first.
  std::vector<uint8_t> bytes(size_t max) {
    size_t n = static_cast<size_t>(in_range(0, static_cast<int64_t>(max)));
    if (n > rest_.size()) n = rest_.size();
    std::vector<uint8_t> out(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(n));
    rest_ = rest_.subspan(n);
    return out;
  }

 private:
  std::span<const uint8_t> rest_;
};

}  // namespace asn1::fuzz
