// Octets held in a block that is owned whole, of which one run is the value:
// what a writer that fills its block back to front hands on without copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace asn1 {

struct ByteBlock {
  std::unique_ptr<uint8_t[]> block;
  size_t offset = 0;
  size_t size = 0;

  [[nodiscard]] std::span<const uint8_t> bytes() const { return {block.get() + offset, size}; }
};

}  // namespace asn1
