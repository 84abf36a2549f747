#include "bridge/der_runs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace asn1::bridge {
namespace {

// Runs written as text: octets as they are, a lent string as "<place>".
std::string shown(const std::vector<DerRun>& runs) {
  std::string out;
  for (const DerRun& run : runs) {
    if (const auto* octets = std::get_if<Bytes>(&run)) {
      out.push_back('[');
      out.append(octets->begin(), octets->end());
      out.push_back(']');
    } else {
      out.push_back('<');
      out.append(std::to_string(std::get<LentRun>(run).kept));
      out.push_back('>');
    }
  }
  return out;
}

std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DerRuns, CutsWhereLentStringsGo) {
  // "ab__cd___e" with gaps for "xy" at 2 and "pqr" at 6.
  const std::string der = "ab__cd___e", first = "xy", second = "pqr";
  const std::vector<std::span<const uint8_t>> kept = {bytes_of(first), bytes_of(second)};
  const std::vector<Gap> gaps = {{2, 0}, {6, 1}};
  struct Case {
    std::vector<size_t> lent;
    std::string runs;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "[abxycdpqre]"},
           {{0}, "[ab]<0>[cdpqre]"},
           {{1}, "[abxycd]<1>[e]"},
           {{0, 1}, "[ab]<0>[cd]<1>[e]"},
       })
    EXPECT_EQ(shown(der_runs(bytes_of(der), gaps, kept, c.lent)), c.runs);
}

TEST(DerRuns, GivesNoEmptyRunsAtTheEdgesOrBetweenLentStrings) {
  const std::string der = "____", first = "xy", second = "zw";
  const std::vector<std::span<const uint8_t>> kept = {bytes_of(first), bytes_of(second)};
  const std::vector<Gap> gaps = {{0, 0}, {2, 1}};
  EXPECT_EQ(shown(der_runs(bytes_of(der), gaps, kept, std::vector<size_t>{0, 1})), "<0><1>");
  // A lent place the gaps meet out of order is filled in.
  const std::vector<Gap> swapped = {{0, 1}, {2, 0}};
  EXPECT_EQ(shown(der_runs(bytes_of(der), swapped, kept, std::vector<size_t>{0, 1})), "[zw]<0>");
}

}  // namespace
}  // namespace asn1::bridge
