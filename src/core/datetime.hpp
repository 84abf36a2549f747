// A UTC instant with nanosecond resolution, and the proleptic Gregorian
// calendar arithmetic the time types need.
#pragma once

#include <cstdint>

namespace asn1 {

// Years a DateTime may hold; instants outside them are refused where they
// are built from JavaScript.
inline constexpr int64_t kMinYear = -262143;
inline constexpr int64_t kMaxYear = 262142;

struct DateTime {
  int64_t seconds = 0;  // since 1970-01-01T00:00:00Z, whole seconds
  uint32_t nanos = 0;   // 0..1'999'999'999; 1e9 and above is a leap second

  bool operator==(const DateTime&) const = default;
};

struct CivilTime {
  int64_t year;
  unsigned month;   // 1..12
  unsigned day;     // 1..31
  unsigned hour;    // 0..23
  unsigned minute;  // 0..59
  unsigned second;  // 0..59
};

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr bool is_leap_year(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr unsigned days_in_month(int64_t y, unsigned m) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// Calendar fields of a count of seconds since the epoch.
constexpr CivilTime civil_from_seconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  return {y,
          m,
          d,
          static_cast<unsigned>(rem / 3600),
          static_cast<unsigned>(rem / 60 % 60),
          static_cast<unsigned>(rem % 60)};
}

constexpr int64_t seconds_from_civil(const CivilTime& t) {
  return days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Milliseconds since the epoch, sub-millisecond digits dropped (toward the
// earlier instant); a leap second falls into the next second.
constexpr int64_t to_unix_millis(const DateTime& t) { return t.seconds * 1000 + t.nanos / 1'000'000; }

// The instant of a JavaScript time value in whole milliseconds.
constexpr DateTime from_unix_millis(int64_t millis) {
  int64_t seconds = millis / 1000;
  int64_t ms = millis % 1000;
  if (ms < 0) {
    ms += 1000;
    seconds -= 1;
  }
  return {seconds, static_cast<uint32_t>(ms) * 1'000'000u};
}

constexpr int64_t year_of(const DateTime& t) { return civil_from_seconds(t.seconds).year; }

}  // namespace asn1
