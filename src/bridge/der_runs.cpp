/*
 * Walks the gaps in order, collecting octets into one run until a lent string ends it.
 */
#include "bridge/der_runs.hpp"

namespace asn1::bridge {

std::vector<DerRun> der_runs(std::span<const uint8_t> der, std::span<const Gap> gaps,
                             std::span<const std::span<const uint8_t>> kept, std::span<const size_t> lent) {
  std::vector<DerRun> runs;
  // The DER since the last lent string, with the other strings filled in.
  Bytes octets;
  const auto end_octets = [&] {
    if (!octets.empty()) runs.emplace_back(std::move(octets));
    octets.clear();
  };
  size_t at = 0;
  auto next_lent = lent.begin();
  for (const Gap& gap : gaps) {
    const auto string = kept[gap.kept];
    octets.insert(octets.end(), der.begin() + at, der.begin() + gap.offset);
    // The DER has room for the string at the gap, which is skipped here. For 30 06 04 04 and four
    // octets of room, the gap is at 4 and the next copy starts at 8. If the string is lent, the
    // runs are the four header octets and a LentRun.
    at = gap.offset + string.size();
    if (next_lent == lent.end() || *next_lent != gap.kept) {
      octets.insert(octets.end(), string.begin(), string.end());
      continue;
    }
    end_octets();
    runs.emplace_back(LentRun{gap.kept});
    ++next_lent;
  }
  octets.insert(octets.end(), der.begin() + at, der.end());
  end_octets();
  return runs;
}

}  // namespace asn1::bridge
