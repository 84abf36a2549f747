/*
 * Reads and checks the JavaScript arguments of native callbacks, reporting failures through
 * Result. The typed readers run expect_type before converting, so a wrong type is reported with
 * both type names instead of a conversion failure. The two optional readers share one helper and
 * differ in whether it checks the type and in the message for a failed type query.
 */
#include "napi/call.hpp"

#include "core/type_messages.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::js {
Result<napi_valuetype> type_of(napi_env env, napi_value value) {
  return call_out<napi_valuetype>("Failed to detect napi value type", napi_typeof, env, value);
}

Result<void> expect_type(napi_env env, napi_value value, napi_valuetype expected) {
  ASN1_TRY_ASSIGN(napi_valuetype type, type_of(env, value));
  if (type == expected) return {};
  return host_error(napi_invalid_arg, type_mismatch_message(expected, type));
}

Result<int64_t> read_int64_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_number));
  // Being a number is the only requirement: fractions are truncated toward zero and NaN becomes 0
  // without a failure.
  return call_out<int64_t>("Failed to convert a JavaScript number into a 64-bit integer",
                           napi_get_value_int64, env, value);
}

Result<std::string> read_string_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_string));
  auto text = read_text(env, value);
  // Keeps the status of the failed read but replaces its message; host() is dereferenced
  // unchecked, so this relies on read_text failing with a host error.
  if (!text)
    return host_error(static_cast<napi_status>(text.failure().host()->status),
                      "Failed to convert a JavaScript value into a string");
  return text;
}

Result<napi_value> read_bigint_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_bigint));
  size_t word_count = 0;
  // The status and the count are both discarded; the caller gets the BigInt handle itself, not its
  // words.
  napi_get_value_bigint_words(env, value, nullptr, &word_count, nullptr);
  return value;
}

namespace {

// Absent for undefined and null; otherwise the value read as a boolean,
// after the type check when `checked`.
Result<std::optional<bool>> read_optional_bool(napi_env env, napi_value value, bool checked,
                                               std::string_view typeof_failure) {
  ASN1_TRY_ASSIGN(napi_valuetype type, call_out<napi_valuetype>(typeof_failure, napi_typeof, env, value));
  if (type == napi_undefined || type == napi_null) return std::optional<bool>{};
  if (checked && type != napi_boolean)
    return host_error(napi_invalid_arg, optional_mismatch_message(napi_boolean, type));
  // Nothing is coerced: in the unchecked variant a number or string gets this far and then fails
  // with this message.
  ASN1_TRY_ASSIGN(bool flag, call_out<bool>("Failed to convert a JavaScript value into a boolean",
                                            napi_get_value_bool, env, value));
  return std::optional<bool>{flag};
}

}  // namespace

Result<std::optional<bool>> read_optional_bool_arg(napi_env env, napi_value value) {
  return read_optional_bool(env, value, true, "Failed to detect napi value type");
}

Result<std::optional<bool>> read_unchecked_optional_bool_arg(napi_env env, napi_value value) {
  return read_optional_bool(env, value, false, "Failed to convert a JavaScript value into an optional value");
}

}  // namespace asn1::js
