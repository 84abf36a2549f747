// A strftime-style scanner for the two ASN.1 time patterns.
#include "core/time_parse.hpp"

#include <cstring>
#include <iterator>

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

// The fields after the year, in order (month, day, hour, minute, second),
// each two digits within its range.
struct FieldRange {
  int64_t min, max;
};
constexpr FieldRange kFieldRanges[] = {{1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 60}};
constexpr size_t kFields = std::size(kFieldRanges);

// The instant of a year and the fields after it, which are in their ranges.
Result<DateTime> instant_of(int64_t year, const int64_t (&fields)[kFields], uint32_t nanos) {
  const auto m = static_cast<unsigned>(fields[0]);
  if (static_cast<unsigned>(fields[1]) > days_in_month(year, m)) return ParseError::OutOfRange;
  const bool leap_second = fields[4] == 60;
  const CivilTime civil{year,
                        m,
                        static_cast<unsigned>(fields[1]),
                        static_cast<unsigned>(fields[2]),
                        static_cast<unsigned>(fields[3]),
                        static_cast<unsigned>(leap_second ? 59 : fields[4])};
  return DateTime{seconds_from_civil(civil), nanos + (leap_second ? 1'000'000'000u : 0u)};
}

int64_t utc_year(int64_t yy) { return yy >= 50 ? 1900 + yy : 2000 + yy; }

// The form certificates use, "YYMMDDHHMMSSZ" or "YYYYMMDDHHMMSSZ", read
// straight: true with the year and fields when `text` is that form and
// every field is in range. The scanner reads every other text, and names
// the first fault of one that fails.
bool read_plain_form(std::string_view text, TimePattern pattern, int64_t& year, int64_t (&fields)[kFields]) {
  const size_t year_digits = pattern == TimePattern::Utc ? 2 : 4;
  if (text.size() != year_digits + 2 * kFields + 1 || text.back() != 'Z') return false;
  // The digits in two words (overlapping): each octet is one when its
  // high nibble is 3 and adding 6 to its low one does not carry.
  const size_t digits = text.size() - 1;
  for (const size_t at : {size_t{0}, digits - 8}) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030, kSixes = 0x0606060606060606;
    if ((word & kHigh) != kThrees || ((word + kSixes) & kHigh) != kThrees) return false;
  }
  auto two = [&](size_t at) { return int64_t{text[at] - '0'} * 10 + (text[at + 1] - '0'); };
  year = pattern == TimePattern::Utc ? utc_year(two(0)) : two(0) * 100 + two(2);
  for (size_t i = 0; i < kFields; ++i) {
    fields[i] = two(year_digits + 2 * i);
    if (fields[i] < kFieldRanges[i].min || fields[i] > kFieldRanges[i].max) return false;
  }
  return true;
}

}  // namespace

Result<DateTime> parse_time(std::string_view text, TimePattern pattern) {
  int64_t year = 0;
  int64_t fields[kFields] = {};
  if (read_plain_form(text, pattern, year, fields)) return instant_of(year, fields, 0);
  TimeScanner scan(text);
  uint32_t nanos = 0;
  if (pattern == TimePattern::Utc) {
    int64_t yy = 0;
    ASN1_FIELD(yy, scan.field(2, 0, 99));
    year = utc_year(yy);
  } else {
    ASN1_FIELD(year, scan.year());
  }
  for (size_t i = 0; i < kFields; ++i)
    ASN1_FIELD(fields[i], scan.field(2, kFieldRanges[i].min, kFieldRanges[i].max));
  if (pattern == TimePattern::Generalized) ASN1_FIELD(nanos, scan.fraction());
  ASN1_TRY(scan.literal('Z'));
  ASN1_TRY(scan.finish());
  return instant_of(year, fields, nanos);
}

#undef ASN1_FIELD

}  // namespace asn1
