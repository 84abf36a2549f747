#include "addon/flat_buffer.hpp"

#include <algorithm>
#include <utility>

namespace asn1::addon {
namespace {

// A certificate's program in one block.
constexpr size_t kFirstBlock = 4096;

}  // namespace

// Growing at least doubles the room, so that the copies stay linear in the output.
void AppendBuffer::grow(size_t n) {
  const size_t capacity = std::max({capacity_ * 2, size_ + n, kFirstBlock, later_});
  if (later_ == 0) return reallocate(capacity);
  later_ = 0;
  std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity]);
  if (size_ != 0) std::memcpy(larger.get(), block_.get(), size_);
  kept_ = std::exchange(block_, std::move(larger));
  kept_capacity_ = std::exchange(capacity_, capacity);
}

void AppendBuffer::reallocate(size_t capacity) {
  std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity]);
  if (size_ != 0) std::memcpy(larger.get(), block_.get(), size_);
  block_ = std::move(larger);
  capacity_ = capacity;
}

}  // namespace asn1::addon
