#include "napi/status.hpp"

namespace asn1::js {

void throw_failure(napi_env env, const Failure& failure) {
  const HostError host = thrown_error(failure);
  // An exception already pending (the caller's own, or the termination of
  // a worker) is left exactly as it is: Node-API throws it once the callback
  // returns, and taking it to throw again would lose a termination.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || pending) return;
  std::string_view code = status_name(host.status);
  napi_value code_value, message_value, error;
  if (napi_create_string_utf8(env, code.data(), code.size(), &code_value) != napi_ok) return;
  if (napi_create_string_utf8(env, host.message.data(), host.message.size(), &message_value) != napi_ok)
    return;
  if (napi_create_error(env, code_value, message_value, &error) != napi_ok) return;
  napi_throw(env, error);
}

}  // namespace asn1::js
