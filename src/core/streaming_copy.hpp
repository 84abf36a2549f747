// Copies of many octets into fresh memory that is handed on rather than read
// at once (a Buffer or ArrayBuffer made for JavaScript, an instance's own
// copy): with streaming stores, which write past the caches, so the copy
// neither reads the destination in first nor pushes the source and the rest
// of the working set out of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ASN1_STREAMING_STORES 1
#endif

namespace asn1 {

// Copies from this size on stream: such a copy and its source fill much of a
// last-level cache (tens of MiB, shared by every core), so the destination
// would be written out to memory before it is read anyway. Below it the
// destination may still be in the cache when it is read, and memcpy is faster.
constexpr size_t kStreamingFrom = size_t{8} << 20;

// Copies n octets from `from` to `to`, which do not overlap.
inline void copy_streaming(uint8_t* to, const uint8_t* from, size_t n) {
#ifdef ASN1_STREAMING_STORES
  if (n >= kStreamingFrom) {
    constexpr size_t kLine = 64;
    // Streaming stores write whole aligned lines.
    const size_t head = (kLine - reinterpret_cast<uintptr_t>(to) % kLine) % kLine;
    std::memcpy(to, from, head);
    to += head, from += head, n -= head;
    for (; n >= kLine; to += kLine, from += kLine, n -= kLine) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
    }
    // Streaming stores are weakly ordered: make them visible before anything
    // later, a store that hands the memory to another thread included.
    _mm_sfence();
  }
#endif
  if (n != 0) std::memcpy(to, from, n);
}

}  // namespace asn1
