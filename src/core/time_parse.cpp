// A strftime-style scanner for the two ASN.1 time patterns.
#include "core/time_parse.hpp"

namespace asn1 {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

class TimeScanner {
 public:
  explicit TimeScanner(std::string_view text) : text_(text) {}

  // Up to `width` digits (at least one) as a number within [min, max].
  Result<int64_t> field(size_t width, int64_t min, int64_t max) {
    auto value = digits(width);
    if (value && (*value < min || *value > max)) return ParseError::OutOfRange;
    return value;
  }

  // %Y: up to four digits, or a sign and any number of digits.
  Result<int64_t> year() {
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) {
      const bool negative = text_[pos_++] == '-';
      auto value = digits(text_.size());
      if (!value) return value;
      const int64_t year = negative ? -*value : *value;
      if (year < kMinYear || year > kMaxYear) return ParseError::OutOfRange;
      return year;
    }
    return field(4, kMinYear, kMaxYear);
  }

  // Nanoseconds of an optional "." and 1..9 kept digits; further digits are skipped.
  Result<uint32_t> fraction() {
    if (pos_ >= text_.size() || text_[pos_] != '.') return 0u;
    ++pos_;
    if (pos_ >= text_.size()) return ParseError::TooShort;
    if (!is_digit(text_[pos_])) return ParseError::Invalid;
    uint32_t nanos = 0;
    uint32_t scale = 100'000'000;
    for (; pos_ < text_.size() && is_digit(text_[pos_]); ++pos_) {
      nanos += static_cast<uint32_t>(text_[pos_] - '0') * scale;
      scale /= 10;
    }
    return nanos;
  }

  Result<void> literal(char c) {
    if (pos_ >= text_.size()) return ParseError::TooShort;
    if (text_[pos_] != c) return ParseError::Invalid;
    ++pos_;
    return {};
  }

  Result<void> finish() const {
    if (pos_ != text_.size()) return ParseError::TooLong;
    return {};
  }

 private:
  // Digits beyond what int64 needs only saturate; any value that large is out of range.
  Result<int64_t> digits(size_t width) {
    if (pos_ >= text_.size()) return ParseError::TooShort;
    if (!is_digit(text_[pos_])) return ParseError::Invalid;
    int64_t value = 0;
    for (size_t n = 0; n < width && pos_ < text_.size() && is_digit(text_[pos_]); ++n, ++pos_) {
      if (value <= kMaxYear * 10) value = value * 10 + (text_[pos_] - '0');
    }
    return value;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Assigns a field's value or returns its failure from the enclosing function.
#define ASN1_FIELD(target, expr)                               \
  do {                                                         \
    auto asn1_field_ = (expr);                                 \
    if (!asn1_field_) return std::move(asn1_field_).failure(); \
    target = *asn1_field_;                                     \
  } while (0)

}  // namespace

Result<DateTime> parse_time(std::string_view text, TimePattern pattern) {
  TimeScanner scan(text);
  int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  uint32_t nanos = 0;
  if (pattern == TimePattern::Utc) {
    int64_t yy = 0;
    ASN1_FIELD(yy, scan.field(2, 0, 99));
    year = yy >= 50 ? 1900 + yy : 2000 + yy;
  } else {
    ASN1_FIELD(year, scan.year());
  }
  ASN1_FIELD(month, scan.field(2, 1, 12));
  ASN1_FIELD(day, scan.field(2, 1, 31));
  ASN1_FIELD(hour, scan.field(2, 0, 23));
  ASN1_FIELD(minute, scan.field(2, 0, 59));
  ASN1_FIELD(second, scan.field(2, 0, 60));
  if (pattern == TimePattern::Generalized) ASN1_FIELD(nanos, scan.fraction());
  ASN1_TRY(scan.literal('Z'));
  ASN1_TRY(scan.finish());

  const auto m = static_cast<unsigned>(month);
  if (static_cast<unsigned>(day) > days_in_month(year, m)) return ParseError::OutOfRange;
  const bool leap_second = second == 60;
  const CivilTime civil{year,
                        m,
                        static_cast<unsigned>(day),
                        static_cast<unsigned>(hour),
                        static_cast<unsigned>(minute),
                        static_cast<unsigned>(leap_second ? 59 : second)};
  return DateTime{seconds_from_civil(civil), nanos + (leap_second ? 1'000'000'000u : 0u)};
}

#undef ASN1_FIELD

}  // namespace asn1
