#include "core/streaming_copy.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace asn1 {
namespace {

// Streamed copies write aligned lines and copy the unaligned head and the
// short tail apart: whatever the destination's alignment and the length's
// remainder, every octet lands in place and none around the copy changes.
TEST(CopyStreaming, CopiesEveryOctetAndNothingAround) {
  constexpr size_t kGuard = 64;
  for (const size_t n : {size_t{0}, size_t{1}, size_t{100}, kStreamingFrom - 1, kStreamingFrom,
                         kStreamingFrom + 1, kStreamingFrom + 63}) {
    for (const size_t to_offset : {0, 1, 16, 63}) {
      for (const size_t from_offset : {0, 7}) {
        SCOPED_TRACE(testing::Message() << n << " octets to +" << to_offset << " from +" << from_offset);
        std::vector<uint8_t> from(from_offset + n);
        for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 131 + i / 251);
        std::vector<uint8_t> to(kGuard + to_offset + n + kGuard, 0xA5);
        copy_streaming(to.data() + kGuard + to_offset, from.data() + from_offset, n);
        const auto copied = to.begin() + kGuard + to_offset;
        EXPECT_TRUE(std::equal(copied, copied + n, from.begin() + from_offset));
        EXPECT_TRUE(std::all_of(to.begin(), copied, [](uint8_t octet) { return octet == 0xA5; }));
        EXPECT_TRUE(std::all_of(copied + n, to.end(), [](uint8_t octet) { return octet == 0xA5; }));
      }
    }
  }
}

}  // namespace
}  // namespace asn1
