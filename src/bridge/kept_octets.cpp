#include "bridge/kept_octets.hpp"

#include "bridge/value_program.hpp"

namespace asn1::bridge {
namespace {

thread_local std::vector<std::vector<Bytes>> open_conversions;

}  // namespace

KeptScope::KeptScope() { open_conversions.emplace_back(); }

KeptScope::~KeptScope() { open_conversions.pop_back(); }

std::span<const Bytes> KeptScope::kept() const { return open_conversions.back(); }

std::vector<Bytes> KeptScope::take() const { return std::move(open_conversions.back()); }

Result<void> keep_for_conversion(std::span<const uint8_t> octets) {
  if (open_conversions.empty()) return corrupt_program();
  open_conversions.back().emplace_back(octets.begin(), octets.end());
  return {};
}

}  // namespace asn1::bridge
