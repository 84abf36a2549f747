// JavaScript that the addon carries as source: compiled once per environment
// and kept in its state, then called from native code.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <span>

#include "core/result.hpp"

namespace asn1::js {

// Evaluates the source (an expression giving a function) and keeps the
// function in the environment's state; returns its slot. With `setup`
// arguments the source gives a factory instead: it is called once with them
// and the function it returns is kept, or each function of the Array it
// returns, in slots one after another from the one returned.
[[nodiscard]] Result<size_t> compile_script(napi_env env, const char* source,
                                            std::span<const napi_value> setup = {});
// The function kept in the slot.
[[nodiscard]] Result<napi_value> script_function(napi_env env, size_t slot);
// Calls the function kept in the slot with the arguments.
[[nodiscard]] Result<napi_value> call_script(napi_env env, size_t slot,
                                             std::span<const napi_value> arguments);

}  // namespace asn1::js
