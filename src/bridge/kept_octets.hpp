// The byte strings the JavaScript reader hands over beside its value
// program (large views, copied as they are when read), kept for each
// conversion running on this thread, innermost last: a getter the reader
// calls may start a conversion of its own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// One conversion's kept byte strings: a view of each, in the order they were
// kept, and the copies that the views of copied strings show.
struct KeptStrings {
  std::vector<std::span<const uint8_t>> views;
  std::vector<Bytes> copies;
};

// Opens a conversion's list of kept byte strings and closes it however the
// conversion ends.
class KeptScope {
 public:
  KeptScope();
  ~KeptScope();
  KeptScope(const KeptScope&) = delete;
  KeptScope& operator=(const KeptScope&) = delete;

  // This conversion's strings so far, in the order they were kept.
  std::span<const std::span<const uint8_t>> kept() const;
  // The same, moved out for the caller to hold.
  KeptStrings take() const;
};

// Keeps a copy of `octets` for the innermost conversion; the corrupt-program
// failure when no conversion is open.
[[nodiscard]] Result<void> keep_for_conversion(std::span<const uint8_t> octets);

// Keeps `octets` where they lie, which the caller holds unchanged until the
// conversion's DER is written: their place among the conversion's kept
// strings, or the corrupt-program failure when no conversion is open.
[[nodiscard]] Result<size_t> lend_for_conversion(std::span<const uint8_t> octets);

}  // namespace asn1::bridge
