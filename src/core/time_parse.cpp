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

// The instant of a year and the fields after it, which are in their
// ranges; false when the day is past the month's last.
bool instant_of(int64_t year, const int64_t (&fields)[kFields], uint32_t nanos, DateTime& out) {
  const auto m = static_cast<unsigned>(fields[0]);
  if (static_cast<unsigned>(fields[1]) > days_in_month(year, m)) return false;
  const bool leap_second = fields[4] == 60;
  const CivilTime civil{year,
                        m,
                        static_cast<unsigned>(fields[1]),
                        static_cast<unsigned>(fields[2]),
                        static_cast<unsigned>(fields[3]),
                        static_cast<unsigned>(leap_second ? 59 : fields[4])};
  out = DateTime{seconds_from_civil(civil), nanos + (leap_second ? 1'000'000'000u : 0u)};
  return true;
}

int64_t utc_year(int64_t yy) { return yy >= 50 ? 1900 + yy : 2000 + yy; }

// The form certificates use, "YYMMDDHHMMSSZ" or "YYYYMMDDHHMMSSZ", read
// straight: true with the year and fields when `text` is that form and
// every field is in range. The scanner reads every other text, and names
// the first fault of one that fails.
template <size_t kYearDigits>
bool read_plain_form(std::string_view text, int64_t& year, int64_t (&fields)[kFields]) {
  if (text.size() != kYearDigits + 2 * kFields + 1 || text.back() != 'Z') return false;
  // The digits in two words (overlapping): each octet is one when its
  // high nibble is 3 and adding 6 to its low one does not carry.
  const size_t digits = text.size() - 1;
  const size_t last_at = digits - 8;
  uint64_t pairs[2];
  for (const size_t i : {0, 1}) {
    uint64_t word;
    std::memcpy(&word, text.data() + (i ? last_at : 0), sizeof word);
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030, kSixes = 0x0606060606060606;
    if ((word & kHigh) != kThrees || ((word + kSixes) & kHigh) != kThrees) return false;
    // Each pair of digits as its number, in the low octet of its 16 bits
    // (the octets are little-endian: the first digit is the low one).
    const uint64_t values = word - kThrees;
    pairs[i] = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FF;
  }
  // The number of the two digits at `at`, an even offset, from the word that holds them.
  auto two = [&](size_t at) {
    const bool last = at >= 8;
    return static_cast<int64_t>((pairs[last] >> (8 * (last ? at - last_at : at))) & 0xFF);
  };
  year = kYearDigits == 2 ? utc_year(two(0)) : two(0) * 100 + two(2);
  for (size_t i = 0; i < kFields; ++i) {
    fields[i] = two(kYearDigits + 2 * i);
    if (fields[i] < kFieldRanges[i].min || fields[i] > kFieldRanges[i].max) return false;
  }
  return true;
}

}  // namespace

bool parse_plain_time(std::string_view text, TimePattern pattern, DateTime& out) {
  int64_t year = 0;
  int64_t fields[kFields] = {};
  const bool read = pattern == TimePattern::Utc ? read_plain_form<2>(text, year, fields)
                                                : read_plain_form<4>(text, year, fields);
  return read && instant_of(year, fields, 0, out);
}

Result<DateTime> parse_time(std::string_view text, TimePattern pattern) {
  if (DateTime plain; parse_plain_time(text, pattern, plain)) return plain;
  int64_t year = 0;
  int64_t fields[kFields] = {};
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
  DateTime instant;
  if (!instant_of(year, fields, nanos, instant)) return ParseError::OutOfRange;
  return instant;
}

#undef ASN1_FIELD

}  // namespace asn1
