#include "addon/flat_buffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "addon/flat_tree.hpp"

namespace asn1::addon {
namespace {

// Short runs are copied in words from both ends: every length across the
// word sizes lands whole, right after what came before.
TEST(AppendBuffer, AppendsRunsOfEveryLength) {
  for (size_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> run(n);
    for (size_t i = 0; i < n; ++i) run[i] = static_cast<uint8_t>(i + 1);
    AppendBuffer buffer;
    buffer.put(0xEE);
    buffer.append(run);
    buffer.put(0xFF);
    std::vector<uint8_t> expected{0xEE};
    expected.insert(expected.end(), run.begin(), run.end());
    expected.push_back(0xFF);
    EXPECT_TRUE(std::ranges::equal(buffer.bytes(), expected));
  }
}

// Octets in place end on a word: the padding is zeros even where the block
// held other octets before, so that equal programs are equal octet for octet.
TEST(AppendBuffer, PadsOctetsToWholeWordsWithZeros) {
  AppendBuffer buffer;
  const std::vector<uint8_t> ones(16, 0xFF);
  buffer.append(ones);
  const std::vector<uint8_t> octets{1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (size_t n = 0; n <= octets.size(); ++n) {
    SCOPED_TRACE(n);
    const std::span<const uint8_t> run = std::span(octets).first(n);
    buffer.truncate(4);
    buffer.append_words(run);
    std::vector<uint8_t> expected(4, 0xFF);
    expected.insert(expected.end(), run.begin(), run.end());
    expected.resize(4 + (n + 3) / 4 * 4, 0);
    EXPECT_TRUE(std::ranges::equal(buffer.bytes(), expected));
  }
}

// Room reserved in two steps: the first growth goes straight to the later
// room with every octet written so far, and release() takes up the first
// block again, so that a thread's kept block outlives one large program.
TEST(AppendBuffer, GrowsToTheLaterRoomAndReleasesBackToTheFirstBlock) {
  AppendBuffer buffer;
  buffer.reserve(16, 10000);
  ASSERT_EQ(buffer.capacity(), 16u);
  const uint8_t* const first = buffer.data();
  std::vector<uint8_t> expected;
  for (uint8_t i = 0; i < 17; ++i) {
    buffer.put(i);
    expected.push_back(i);
  }
  EXPECT_EQ(buffer.capacity(), 10000u);
  EXPECT_TRUE(std::ranges::equal(buffer.bytes(), expected));
  // Later growths double as before.
  buffer.append(std::vector<uint8_t>(10000, 7));
  EXPECT_EQ(buffer.capacity(), 20000u);
  buffer.release();
  EXPECT_EQ(buffer.capacity(), 16u);
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.data(), first);
  // Without a later room, releasing gives the block back whole.
  buffer.reserve(16);
  buffer.release();
  EXPECT_EQ(buffer.capacity(), 0u);
}

// The scan reads words from both ends: a high octet at any place of a text
// of any length is found, and nothing outside the text is read.
TEST(ScannedText, FindsAHighOctetAtAnyPlace) {
  for (size_t n = 0; n <= 20; ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> text(n, 'a');
    EXPECT_TRUE(is_ascii_only(text));
    for (size_t at = 0; at < n; ++at) {
      text[at] = 0x80;
      EXPECT_FALSE(is_ascii_only(text)) << "high octet at " << at;
      text[at] = 0x7F;
      EXPECT_TRUE(is_ascii_only(text)) << "0x7F at " << at;
      text[at] = 'a';
    }
  }
}

}  // namespace
}  // namespace asn1::addon
