#include "core/time_format.hpp"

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

// Appends value in exactly width decimal digits; callers keep value in range.
void put_digits(std::string& out, int64_t value, int width) {
  size_t end = out.size() + static_cast<size_t>(width);
  out.resize(end);
  for (int i = 1; i <= width; ++i, value /= 10)
    out[end - static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
}

// The month-to-second digits and what follows them, shared by both texts.
std::string finish_text(std::string text, const TimeFields& f, bool with_millis) {
  for (unsigned field : {f.civil.month, f.civil.day, f.civil.hour, f.civil.minute, f.civil.second})
    put_digits(text, field, 2);
  if (with_millis) {
    text += '.';
    put_digits(text, f.millis, 3);
  }
  text += 'Z';
  return text;
}

bool utc_year(int64_t year) { return year >= 1950 && year <= 2049; }

}  // namespace

bool utc_time_can_carry(const DateTime& time) { return utc_year(fields_of(time).civil.year); }

bool local_year_from_2050(const DateTime& time, int32_t offset) {
  return civil_from_seconds(time.seconds + offset).year >= 2050;
}

bool date_takes_utc_time(const DateTime& time, int32_t offset) {
  return !local_year_from_2050(time, offset) && utc_time_can_carry(time);
}

Result<std::string> utc_time_text(const DateTime& time) {
  TimeFields f = fields_of(time);
  if (!utc_year(f.civil.year)) return ErrorKind::InvalidUtcTime;
  std::string text;
  put_digits(text, f.civil.year % 100, 2);
  return finish_text(std::move(text), f, false);
}

Result<std::string> generalized_time_text(const DateTime& time) {
  TimeFields f = fields_of(time);
  if (f.civil.year < 0 || f.civil.year > 9999) return ErrorKind::InvalidDataEncoding;
  std::string text;
  put_digits(text, f.civil.year, 4);
  return finish_text(std::move(text), f, f.millis != 0);
}

}  // namespace asn1
