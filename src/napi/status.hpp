// Node-API status checking and the one procedure that turns a failure into a
// thrown JavaScript Error.
#pragma once

#include <node_api.h>

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace asn1::js {

// The failure of a Node-API call that returned `status`.
[[nodiscard]] inline HostError host_error(napi_status status, std::string message = {}) {
  return {static_cast<int>(status), std::move(message)};
}

// Ok when the call succeeded; otherwise a host error with its status.
[[nodiscard]] inline Result<void> check(napi_status status, std::string_view message = {}) {
  if (status == napi_ok) return {};
  return host_error(status, std::string(message));
}

// What a Node-API call writes to its last argument, or a host error with the
// call's status and `message`.
template <typename T, typename Call, typename... Given>
[[nodiscard]] Result<T> call_out(std::string_view message, Call call, napi_env env, Given... given) {
  T out{};
  ASN1_TRY(check(call(env, given..., &out), message));
  return out;
}

// Throws the failure of a callback as thrown_error says. A JavaScript
// exception already pending (a throwing getter, a worker's termination)
// propagates unchanged and is never cleared.
void throw_failure(napi_env env, const Failure& failure);

// Runs a callback body and throws its failure; returns null on failure.
template <typename Body>
napi_value entry_point(napi_env env, Body&& body) {
  Result<napi_value> result = body();
  if (result.ok()) return result.value();
  throw_failure(env, result.failure());
  return nullptr;
}

// Converts the failure of an operation for entry_point.
template <typename T>
[[nodiscard]] Result<T> operation(Result<T> result) {
  if (result.ok()) return result;
  return operation_failure(std::move(result).failure());
}

}  // namespace asn1::js
