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

// Opens a conversion's list of kept byte strings and closes it however the
// conversion ends.
class KeptScope {
 public:
  KeptScope();
  ~KeptScope();
  KeptScope(const KeptScope&) = delete;
  KeptScope& operator=(const KeptScope&) = delete;

  // This conversion's strings so far, in the order they were kept.
  std::span<const Bytes> kept() const;
  // The same, moved out for the caller to hold.
  std::vector<Bytes> take() const;
};

// Keeps a copy of `octets` for the innermost conversion; the corrupt-program
// failure when no conversion is open.
[[nodiscard]] Result<void> keep_for_conversion(std::span<const uint8_t> octets);

}  // namespace asn1::bridge
