/*
 * Holds a stack of open conversions for each thread: a KeptScope pushes an entry and pops it at
 * its end, and keeping or lending adds to the top one. Scopes must therefore close in the reverse
 * order of their opening.
 */
#include "bridge/kept_octets.hpp"

#include "bridge/value_program.hpp"

namespace asn1::bridge {
namespace {

// A copy moves its octets with it, so the views stay where they point.
thread_local std::vector<KeptStrings> open_conversions;

}  // namespace

KeptScope::KeptScope() { open_conversions.emplace_back(); }

KeptScope::~KeptScope() { open_conversions.pop_back(); }

std::span<const std::span<const uint8_t>> KeptScope::kept() const { return open_conversions.back().views; }

// The emptied entry stays on the stack, so the destructor still has its own to pop.
KeptStrings KeptScope::take() const { return std::move(open_conversions.back()); }

Result<void> keep_for_conversion(std::span<const uint8_t> octets) {
  if (open_conversions.empty()) return corrupt_program();
  KeptStrings& strings = open_conversions.back();
  strings.views.push_back(strings.copies.emplace_back(octets.begin(), octets.end()));
  return {};
}

Result<size_t> lend_for_conversion(std::span<const uint8_t> octets) {
  if (open_conversions.empty()) return corrupt_program();
  auto& views = open_conversions.back().views;
  views.push_back(octets);
  // The place counts copied strings too, since both kinds share the views.
  return views.size() - 1;
}

}  // namespace asn1::bridge
