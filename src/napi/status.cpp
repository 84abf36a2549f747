#include "napi/status.hpp"

namespace asn1::js {

Failure as_operation_failure(Failure failure) {
  if (failure.host()) return HostError{status::kGenericFailure, failure.display()};
  return failure;
}

void throw_failure(napi_env env, const Failure& failure) {
  HostError host = failure.host() ? *failure.host() : HostError{status::kGenericFailure, failure.display()};
  if (host.status == status::kPendingException) return;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value exception;
    if (napi_get_and_clear_last_exception(env, &exception) == napi_ok) napi_throw(env, exception);
    return;
  }
  std::string_view code = status_name(host.status);
  napi_value code_value, message_value, error;
  if (napi_create_string_utf8(env, code.data(), code.size(), &code_value) != napi_ok) return;
  if (napi_create_string_utf8(env, host.message.data(), host.message.size(), &message_value) != napi_ok)
    return;
  if (napi_create_error(env, code_value, message_value, &error) != napi_ok) return;
  napi_throw(env, error);
}

}  // namespace asn1::js
