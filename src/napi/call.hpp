// Reading a callback's arguments: call reading, the type checks and the
// argument kinds shared by every entry point.
#pragma once

#include <node_api.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace asn1::js {

template <size_t N>
struct CallArgs {
  std::array<napi_value, N> args{};
  napi_value self = nullptr;
};

// Reads `this` and N arguments; missing ones read as undefined.
template <size_t N>
[[nodiscard]] Result<CallArgs<N>> read_call(napi_env env, napi_callback_info info) {
  CallArgs<N> call;
  size_t argc = N;
  if (napi_status s = napi_get_cb_info(env, info, &argc, N ? call.args.data() : nullptr, &call.self, nullptr);
      s != napi_ok)
    return HostError{static_cast<int>(s), "Failed to initialize napi function call."};
  return call;
}

[[nodiscard]] Result<napi_valuetype> type_of(napi_env env, napi_value value);
// InvalidArg "Expect value to be {expected}, but received {actual}" on a mismatch.
[[nodiscard]] Result<void> expect_type(napi_env env, napi_value value, napi_valuetype expected);

// Argument kinds.
[[nodiscard]] Result<int64_t> read_int64_arg(napi_env env, napi_value value);
[[nodiscard]] Result<std::string> read_string_arg(napi_env env, napi_value value);
// Type-checks a BigInt and asks its word count once, as the callers expect.
[[nodiscard]] Result<napi_value> read_bigint_arg(napi_env env, napi_value value);
// Absent for undefined and null; InvalidArg for any type but Boolean.
[[nodiscard]] Result<std::optional<bool>> read_optional_bool_arg(napi_env env, napi_value value);
// Absent for undefined and null; any other value goes to napi_get_value_bool.
[[nodiscard]] Result<std::optional<bool>> read_unchecked_optional_bool_arg(napi_env env, napi_value value);

}  // namespace asn1::js
