/*
 * Turns JavaScript source into functions that native code calls by number. Compiling runs the
 * source, calls the factory it gives when there are setup arguments, and appends strong references
 * to a vector in the environment's state; the index of the first is the slot handed back. A call
 * looks its slot up again and runs the function with undefined as its receiver.
 */
#include "napi/script.hpp"

#include "napi/classes.hpp"
#include "napi/status.hpp"

namespace asn1::js {

Result<size_t> compile_script(napi_env env, const char* source, std::span<const napi_value> setup) {
  napi_value text, function;
  ASN1_TRY(check(napi_create_string_utf8(env, source, NAPI_AUTO_LENGTH, &text)));
  ASN1_TRY(check(napi_run_script(env, text, &function)));
  if (!setup.empty()) {
    napi_value receiver, factory = function;
    ASN1_TRY(check(napi_get_undefined(env, &receiver)));
    ASN1_TRY(check(napi_call_function(env, receiver, factory, setup.size(), setup.data(), &function)));
  }
  auto& scripts = env_state(env).scripts;
  const size_t first = scripts.size();
  bool several = false;
  ASN1_TRY(check(napi_is_array(env, function, &several)));
  uint32_t count = 1;
  if (several) ASN1_TRY(check(napi_get_array_length(env, function, &count)));
  // With five functions already kept, an Array of three fills slots 5, 6 and 7, and 5 is returned.
  for (uint32_t i = 0; i < count; i++) {
    napi_value kept = function;
    if (several) ASN1_TRY(check(napi_get_element(env, function, i, &kept)));
    napi_ref ref;
    ASN1_TRY(check(napi_create_reference(env, kept, 1, &ref)));
    scripts.push_back(ref);
  }
  return first;
}

Result<napi_value> script_function(napi_env env, size_t slot) {
  napi_value function;
  // The handle lasts only as long as the current handle scope, so the slot is what to keep between
  // calls.
  ASN1_TRY(check(napi_get_reference_value(env, env_state(env).scripts.at(slot), &function)));
  return function;
}

Result<napi_value> call_script(napi_env env, size_t slot, std::span<const napi_value> arguments) {
  napi_value receiver, result;
  ASN1_TRY_ASSIGN(napi_value function, script_function(env, slot));
  ASN1_TRY(check(napi_get_undefined(env, &receiver)));
  ASN1_TRY(check(napi_call_function(env, receiver, function, arguments.size(), arguments.data(), &result)));
  return result;
}

}  // namespace asn1::js
