// An ArrayBuffer each environment keeps for handing bytes to the addon's own
// scripts, reused from call to call instead of allocated each time. It is
// never handed to callers. An ArrayBuffer, not a Buffer: its octets are
// asked for on every use, and an ArrayBuffer answers that more cheaply.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace asn1::js {

// Certificate-sized programs fit many times over; larger ones are not kept
// alive for the life of the environment.
inline constexpr size_t kScratchSize = 64 * 1024;

struct ScratchBuffer {
  napi_ref buffer = nullptr;
  bool busy = false;
};

// Holds a copy of some bytes in the environment's scratch ArrayBuffer for as
// long as it lives; a nested use, or bytes too large to keep around, get an
// ArrayBuffer of their own instead.
class ScratchCopy {
 public:
  static Result<ScratchCopy> make(napi_env env, std::span<const uint8_t> bytes);
  ScratchCopy(ScratchCopy&& other) noexcept : owner_(other.owner_), buffer_(other.buffer_) {
    other.owner_ = nullptr;
  }
  ScratchCopy& operator=(ScratchCopy&&) = delete;
  ~ScratchCopy();

  // An ArrayBuffer whose first octets are the copy (it may be longer).
  napi_value buffer() const { return buffer_; }

 private:
  ScratchCopy(ScratchBuffer* owner, napi_value buffer) : owner_(owner), buffer_(buffer) {}
  ScratchBuffer* owner_;  // null when the copy has a Buffer of its own
  napi_value buffer_;
};

}  // namespace asn1::js
