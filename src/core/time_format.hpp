// The UTCTime and GeneralizedTime texts the DER writer puts in its time
// values, and the year ranges each text can carry.
#pragma once

#include <array>
#include <string_view>

#include "core/datetime.hpp"
#include "core/result.hpp"

namespace asn1 {

// True when the UTC year is 1950..2049, the only years a two-digit UTCTime
// year names without doubt.
[[nodiscard]] bool utc_time_can_carry(const DateTime& time);

// True when the local year (of the UTC time plus `offset` seconds) is 2050 or
// later: from then on a local date is written, and read, as GeneralizedTime.
[[nodiscard]] bool local_year_from_2050(const DateTime& time, int32_t offset);

// Whether a date whose kind leaves the type open is written as UTCTime: its
// local year is before 2050 and UTCTime carries its UTC year.
[[nodiscard]] bool date_takes_utc_time(const DateTime& time, int32_t offset);

// A time's text, held in place: a value is written hundreds of times a
// millisecond, and a string would be an allocation each time.
class TimeText {
 public:
  operator std::string_view() const { return {chars_.data(), size_}; }  // NOLINT
  // Appends `value` in exactly `width` decimal digits; callers keep it in range.
  void put_digits(int64_t value, size_t width);
  // The same for 0..99 in two digits, the width of every field but the year's.
  void put_two_digits(unsigned value);
  void put(char c) { chars_[size_++] = c; }

 private:
  std::array<char, 19> chars_;  // "YYYYMMDDHHMMSS.mmmZ" at most
  size_t size_ = 0;
};

// "YYMMDDHHMMSSZ" of the UTC time, fractions dropped; InvalidUtcTime when
// utc_time_can_carry is false.
[[nodiscard]] Result<TimeText> utc_time_text(const DateTime& time);

// "YYYYMMDDHHMMSSZ", or "YYYYMMDDHHMMSS.mmmZ" when the time has a whole
// millisecond beyond the second (sub-millisecond digits dropped);
// InvalidDataEncoding when the UTC year is outside 0..9999.
[[nodiscard]] Result<TimeText> generalized_time_text(const DateTime& time);

}  // namespace asn1
