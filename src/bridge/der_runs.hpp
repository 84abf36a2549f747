// A DER with gaps cut where its lent byte strings go, so that an instance
// can keep those strings as they are and the DER between them as its own
// octets: each run is DER octets, the other kept strings filled in, or one
// lent string.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "bridge/value_program.hpp"
#include "core/model.hpp"

namespace asn1::bridge {

// The kept string a lent run is, by its place among the kept strings.
struct LentRun {
  size_t kept;
};
using DerRun = std::variant<Bytes, LentRun>;

// The runs of `der`, whose `gaps` name `kept`, in order. `lent` holds the
// places of the lent strings in increasing order, as the gaps name them; a
// lent string the gaps name out of that order is filled in like any other.
// No octet run is empty, and no two follow each other.
[[nodiscard]] std::vector<DerRun> der_runs(std::span<const uint8_t> der, std::span<const Gap> gaps,
                                           std::span<const std::span<const uint8_t>> kept,
                                           std::span<const size_t> lent);

}  // namespace asn1::bridge
