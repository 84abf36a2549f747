// Parsers for the UTCTime and GeneralizedTime texts, failing with the
// date-time parse messages callers see.
#pragma once

#include <string_view>

#include "core/datetime.hpp"
#include "core/result.hpp"

namespace asn1 {

enum class TimePattern : uint8_t {
  Utc,                    // "%y%m%d%H%M%SZ"; years 50..99 are 19yy, 00..49 are 20yy
  Generalized,            // "%Y%m%d%H%M%S%.3fZ"; the fraction is optional
  GeneralizedNoFraction,  // "%Y%m%d%H%M%SZ"
};

// The UTC instant the text names. Each numeric field takes 1..2 digits (the
// year of %Y 1..4, or any number after a sign). Fails with Invalid for a
// character the pattern does not allow, TooShort when the text ends early,
// TooLong for text after "Z", OutOfRange for a field or calendar date (such as
// February 30) outside its range. Second 60 is a leap second.
[[nodiscard]] Result<DateTime> parse_time(std::string_view text, TimePattern pattern);
// The instant of a text in the form certificates use, "YYMMDDHHMMSSZ" (Utc)
// or "YYYYMMDDHHMMSSZ", into `out`; false, setting nothing, for any other
// text and for one out of range, whose fault parse_time names.
[[nodiscard]] bool parse_plain_time(std::string_view text, TimePattern pattern, DateTime& out);

}  // namespace asn1
