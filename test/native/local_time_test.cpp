// The local UTC offset at an instant, under time zones fixed for the test.
#include "core/local_time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/datetime.hpp"

namespace asn1 {
namespace {

// Sets TZ for one test and restores the previous setting after it.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
      had_ = true;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

int64_t at(int64_t y, unsigned m, unsigned d, unsigned h) { return seconds_from_civil({y, m, d, h, 0, 0}); }

TEST(LocalUtcOffset, FollowsTheZoneAtThatInstant) {
  struct Row {
    const char* zone;
    int64_t instant;
    int32_t offset;
  };
  const Row rows[] = {
      {"UTC", at(2024, 6, 1, 0), 0},
      {"Pacific/Kiritimati", at(2049, 12, 31, 12), 14 * 3600},
      {"America/New_York", at(2050, 1, 1, 2), -5 * 3600},
      {"America/New_York", at(2024, 7, 1, 12), -4 * 3600},  // daylight saving time
      {"Asia/Kolkata", at(2024, 1, 1, 0), 5 * 3600 + 1800},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.zone);
    ZoneScope zone(row.zone);
    EXPECT_EQ(local_utc_offset(row.instant), row.offset);
  }
}

}  // namespace
}  // namespace asn1
