// The local UTC offset comes from the source installed on the thread, and is
// unknown where none is.
#include "core/local_time.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace asn1 {
namespace {

// A source that records what it was asked and answers from its context.
struct FixedZone {
  std::optional<int32_t> offset;
  int64_t asked = 0;
};

std::optional<int32_t> fixed_zone(void* context, int64_t unix_seconds) {
  auto* zone = static_cast<FixedZone*>(context);
  zone->asked = unix_seconds;
  return zone->offset;
}

TEST(LocalUtcOffset, AsksTheInstalledSourceAtThatInstant) {
  FixedZone kolkata{5 * 3600 + 1800};
  set_local_offset_source(fixed_zone, &kolkata);
  EXPECT_TRUE(local_offset_source_is(&kolkata));
  EXPECT_EQ(local_utc_offset(-2208988800), 5 * 3600 + 1800);
  EXPECT_EQ(kolkata.asked, -2208988800);

  FixedZone unknown{std::nullopt};
  set_local_offset_source(fixed_zone, &unknown);
  EXPECT_FALSE(local_offset_source_is(&kolkata));
  EXPECT_EQ(local_utc_offset(32503680000), std::nullopt);
  EXPECT_EQ(unknown.asked, 32503680000);

  set_local_offset_source(nullptr, nullptr);
  EXPECT_EQ(local_utc_offset(0), std::nullopt);
}

TEST(LocalUtcOffset, IsUnknownOnAThreadWithNoSource) {
  FixedZone utc{0};
  set_local_offset_source(fixed_zone, &utc);
  std::optional<int32_t> elsewhere = 1;
  std::thread([&] { elsewhere = local_utc_offset(0); }).join();
  EXPECT_EQ(elsewhere, std::nullopt);
  EXPECT_EQ(local_utc_offset(0), 0);
  set_local_offset_source(nullptr, nullptr);
}

}  // namespace
}  // namespace asn1
