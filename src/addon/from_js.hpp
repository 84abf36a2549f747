// The conversion of JavaScript values and descriptive objects into DER.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <optional>
#include <span>

#include "core/result.hpp"

namespace asn1::addon {

// Compiles the value reader into the environment, after the materialiser.
[[nodiscard]] Result<void> install_from_js(napi_env env);

// The DER of any JavaScript value, written from what was read out of the
// JavaScript heap (nothing when the writer refuses the value's tree), or the
// conversion's first failure. Getters run in the order the properties are
// read, and a getter's own exception propagates. Arrays, structs and context
// tags nested past kMaxDepth fail with InvalidArg "Nesting deeper than
// {kMaxDepth} levels". The DER is held for the caller until the next
// conversion on this thread.
[[nodiscard]] Result<std::optional<std::span<const uint8_t>>> der_from_js(napi_env env, napi_value value);

}  // namespace asn1::addon
