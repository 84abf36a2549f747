// Copies of a few octets, as texts and small contents mostly are: inline,
// in words read from both ends (overlapping), where a call to memcpy costs
// more than the copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace asn1 {

namespace detail {
// n octets, from `width` up to twice that, as the first and the last `width`.
template <size_t width>
inline void copy_ends(uint8_t* to, const uint8_t* from, size_t n) {
  uint8_t first[width], last[width];
  std::memcpy(first, from, width);
  std::memcpy(last, from + n - width, width);
  std::memcpy(to, first, width);
  std::memcpy(to + n - width, last, width);
}
}  // namespace detail

// Copies n octets, inline up to `kInlineMax` (16 or 32), by memcpy past it.
template <size_t kInlineMax>
inline void copy_short(uint8_t* to, const uint8_t* from, size_t n) {
  static_assert(kInlineMax == 16 || kInlineMax == 32);
  if (n > kInlineMax) {
    std::memcpy(to, from, n);
  } else if (kInlineMax == 32 && n >= 16) {
    detail::copy_ends<16>(to, from, n);
  } else if (n >= 8) {
    detail::copy_ends<8>(to, from, n);
  } else if (n >= 4) {
    detail::copy_ends<4>(to, from, n);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace asn1
