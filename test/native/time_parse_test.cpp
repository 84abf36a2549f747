#include "core/time_parse.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace asn1 {
namespace {

TEST(TimeParse, Patterns) {
  struct Row {
    const char* text;
    TimePattern pattern;
    const char* expected;  // "seconds.nanos" or the failure
  };
  constexpr auto U = TimePattern::Utc;
  constexpr auto G = TimePattern::Generalized;
  constexpr auto N = TimePattern::GeneralizedNoFraction;
  static const Row kRows[] = {
      {"991231235959Z", U, "946684799.0"},
      {"491231235959Z", U, "2524607999.0"},  // YY < 50 is 20YY.
      {"500101000000Z", U, "-631152000.0"},  // YY >= 50 is 19YY.
      {"700101000000Z", U, "0.0"},
      {"20240229120000Z", G, "1709208000.0"},
      {"20240229120000.1Z", G, "1709208000.100000000"},
      {"20240229120000.123456789Z", G, "1709208000.123456789"},
      {"20240229120000.1234567899Z", G, "1709208000.123456789"},  // Digits past nine are skipped.
      {"20161231235960Z", G, "1483228799.1000000000"},            // Leap second.
      {"20161231235960.5Z", G, "1483228799.1500000000"},
      {"00010101000000Z", G, "-62135596800.0"},
      // The plain forms, read two digits at a time, against the scanner's rules.
      {"000229120000Z", U, "951825600.0"},            // 2000 is a leap year.
      {"161231235960Z", U, "1483228799.1000000000"},  // Leap second.
      {"20161231235960Z", N, "1483228799.1000000000"},
      {"870615083745Z", U, "550744665.0"},  // Every field its own, in each word of digits.
      {"19870615083745Z", G, "550744665.0"},
      {"010229120000Z", U, "error:input is out of range"},
      {"99123123595:Z", U, "error:input contains invalid characters"},  // ':' follows '9'.
      {"9912312359/9Z", U, "error:input contains invalid characters"},  // '/' precedes '0'.
      {"2024022912000\x80Z", G, "error:input contains invalid characters"},
      {"991231235959z", U, "error:input contains invalid characters"},
      {"20240229120000Z", N, "1709208000.0"},
      {"9912312359Z", U, "error:input contains invalid characters"},  // No seconds.
      {"991231235959", U, "error:premature end of input"},            // No Z.
      {"99123123595", U, "error:premature end of input"},
      {"", U, "error:premature end of input"},
      {"991231235959Z ", U, "error:trailing input"},
      {"991231235959+0100", U, "error:input contains invalid characters"},  // Offsets are refused.
      {"991331235959Z", U, "error:input is out of range"},                  // Month 13.
      {"990001235959Z", U, "error:input is out of range"},                  // Month 0.
      {"991200235959Z", U, "error:input is out of range"},                  // Day 0.
      {"991232235959Z", U, "error:input is out of range"},
      {"991231245959Z", U, "error:input is out of range"},  // Hour 24.
      {"991231236059Z", U, "error:input is out of range"},
      {"991231235961Z", U, "error:input is out of range"},
      {"990230120000Z", U, "error:input is out of range"},                 // February 30 does not exist.
      {"20230229120000Z", G, "error:input is out of range"},               // Not a leap year.
      {"20240229120000.Z", G, "error:input contains invalid characters"},  // "." without digit.
      {"20240229120000.", G, "error:premature end of input"},
      {"20240229120000.1Z", N, "error:input contains invalid characters"},
      {"a0240229120000Z", G, "error:input contains invalid characters"},
      // A signed year takes every digit that follows, so here it leaves no month ...
      {"+2024", G, "error:premature end of input"},
      // ... and here it passes kMinYear / kMaxYear.
      {"+20240229120000Z", G, "error:input is out of range"},
      {"-99999999999999999999990101000000Z", G, "error:input is out of range"},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(test::outcome(parse_time(row.text, row.pattern),
                            [](const DateTime& t) {
                              return std::to_string(t.seconds) + "." + std::to_string(t.nanos);
                            }),
              row.expected);
  }
}

}  // namespace
}  // namespace asn1
