// The conversion of JavaScript values and descriptive objects into DER.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bridge/kept_octets.hpp"
#include "bridge/value_program.hpp"
#include "core/model.hpp"
#include "core/result.hpp"
#include "napi/values.hpp"

namespace asn1::addon {

// Compiles the value reader into the environment, after the materialiser.
[[nodiscard]] Result<void> install_from_js(napi_env env);

// Kept byte strings from this size on are copied into Buffers of their own,
// which the instance can keep as they are.
constexpr size_t kLentFrom = size_t{1} << 20;

// A kept byte string copied into a Buffer of its own: its place among the
// kept strings, and the Buffer, held until the value is dropped.
struct LentString {
  size_t kept;
  js::BorrowedBuffer buffer;
};

// The DER of a JavaScript value, with gaps where the byte strings the
// reader copied out of large views go, so that each is copied once more
// only, to where the DER is kept. The DER and the gaps are valid until the
// next conversion on this thread.
struct EncodedValue {
  std::span<const uint8_t> der;
  std::span<const bridge::Gap> gaps;
  bridge::KeptStrings kept;      // what the gaps name
  std::vector<LentString> lent;  // those of them in Buffers, in order

  size_t size() const { return der.size(); }
  // Copies the whole DER to `out`, which has room for size() octets.
  void copy_to(uint8_t* out) const;
};

// The DER of any JavaScript value, written from what was read out of the
// JavaScript heap (nothing when the writer refuses the value's tree), or the
// conversion's first failure. Getters run in the order the properties are
// read, and a getter's own exception propagates. Arrays, structs and context
// tags nested past kMaxDepth fail with InvalidArg "Nesting deeper than
// {kMaxDepth} levels".
[[nodiscard]] Result<std::optional<EncodedValue>> der_from_js(napi_env env, napi_value value);

}  // namespace asn1::addon
