#include "core/time_format.hpp"

#include <cstring>

namespace asn1 {
namespace {

// Calendar fields and millisecond of an instant. A leap second (nanos of a
// second or more) counts into the next second, as to_unix_millis counts it.
struct TimeFields {
  CivilTime civil;
  unsigned millis;
};

TimeFields fields_of(const DateTime& time) {
  return {civil_from_seconds(time.seconds + time.nanos / 1'000'000'000),
          time.nanos % 1'000'000'000 / 1'000'000};
}

// The month-to-second digits and what follows them, shared by both texts.
void finish_text(TimeText& text, const TimeFields& f, bool with_millis) {
  for (unsigned field : {f.civil.month, f.civil.day, f.civil.hour, f.civil.minute, f.civil.second})
    text.put_two_digits(field);
  if (with_millis) {
    text.put('.');
    text.put_digits(f.millis, 3);
  }
  text.put('Z');
}

bool utc_year(int64_t year) { return year >= 1950 && year <= 2049; }

// The first second of 1950 and of 2050: comparing seconds with them decides
// the year tests without a calendar conversion.
constexpr int64_t kFirstUtcSecond = days_from_civil(1950, 1, 1) * 86400;
constexpr int64_t kFirstSecondOf2050 = days_from_civil(2050, 1, 1) * 86400;

}  // namespace

void TimeText::put_two_digits(unsigned value) {
  // "00".."99", two characters each: a time has six such fields.
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (unsigned i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  std::memcpy(chars_.data() + size_, kPairs.data() + 2 * value, 2);
  size_ += 2;
}

void TimeText::put_digits(int64_t value, size_t width) {
  size_ += width;
  for (size_t i = 1; i <= width; ++i, value /= 10) chars_[size_ - i] = static_cast<char>('0' + value % 10);
}

bool utc_time_can_carry(const DateTime& time) {
  const int64_t second = time.seconds + time.nanos / 1'000'000'000;
  return second >= kFirstUtcSecond && second < kFirstSecondOf2050;
}

bool local_year_from_2050(const DateTime& time, int32_t offset) {
  return time.seconds + offset >= kFirstSecondOf2050;
}

bool date_takes_utc_time(const DateTime& time, int32_t offset) {
  return !local_year_from_2050(time, offset) && utc_time_can_carry(time);
}

Result<TimeText> utc_time_text(const DateTime& time) {
  TimeFields f = fields_of(time);
  if (!utc_year(f.civil.year)) return ErrorKind::InvalidUtcTime;
  TimeText text;
  text.put_two_digits(static_cast<unsigned>(f.civil.year % 100));
  finish_text(text, f, false);
  return text;
}

Result<TimeText> generalized_time_text(const DateTime& time) {
  TimeFields f = fields_of(time);
  if (f.civil.year < 0 || f.civil.year > 9999) return ErrorKind::InvalidDataEncoding;
  TimeText text;
  text.put_digits(f.civil.year, 4);
  finish_text(text, f, f.millis != 0);
  return text;
}

}  // namespace asn1
