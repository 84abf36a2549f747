#include "napi/call.hpp"

#include "core/type_messages.hpp"
#include "napi/values.hpp"

namespace asn1::js {
namespace {

HostError host(napi_status status, std::string message) {
  return {static_cast<int>(status), std::move(message)};
}

}  // namespace

std::string_view type_name(napi_valuetype type) { return js_type_name(type); }

Result<napi_valuetype> type_of(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_status s = napi_typeof(env, value, &type); s != napi_ok)
    return host(s, "Failed to detect napi value type");
  return type;
}

Result<void> expect_type(napi_env env, napi_value value, napi_valuetype expected) {
  auto type = type_of(env, value);
  if (!type) return std::move(type).failure();
  if (*type == expected) return {};
  return host(napi_invalid_arg, type_mismatch_message(expected, *type));
}

std::string type_mismatch_message(napi_valuetype expected, napi_valuetype actual) {
  return asn1::type_mismatch_message(expected, actual);
}

std::string optional_mismatch_message(napi_valuetype expected, napi_valuetype actual) {
  return asn1::optional_mismatch_message(expected, actual);
}

Result<int64_t> read_int64_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_number));
  int64_t out;
  if (napi_status s = napi_get_value_int64(env, value, &out); s != napi_ok)
    return host(s, "Failed to convert a JavaScript number into a 64-bit integer");
  return out;
}

Result<std::string> read_string_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_string));
  auto text = read_text(env, value);
  if (!text)
    return host(static_cast<napi_status>(text.failure().host()->status),
                "Failed to convert a JavaScript value into a string");
  return text;
}

Result<napi_value> read_bigint_arg(napi_env env, napi_value value) {
  ASN1_TRY(expect_type(env, value, napi_bigint));
  size_t word_count = 0;
  napi_get_value_bigint_words(env, value, nullptr, &word_count, nullptr);
  return value;
}

Result<std::optional<bool>> read_optional_bool_arg(napi_env env, napi_value value) {
  auto type = type_of(env, value);
  if (!type) return std::move(type).failure();
  if (*type == napi_undefined || *type == napi_null) return std::optional<bool>{};
  if (*type != napi_boolean) return host(napi_invalid_arg, optional_mismatch_message(napi_boolean, *type));
  bool flag;
  if (napi_status s = napi_get_value_bool(env, value, &flag); s != napi_ok)
    return host(s, "Failed to convert a JavaScript value into a boolean");
  return std::optional<bool>{flag};
}

Result<std::optional<bool>> read_unchecked_optional_bool_arg(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_status s = napi_typeof(env, value, &type); s != napi_ok)
    return host(s, "Failed to convert a JavaScript value into an optional value");
  if (type == napi_undefined || type == napi_null) return std::optional<bool>{};
  bool flag;
  if (napi_status s = napi_get_value_bool(env, value, &flag); s != napi_ok)
    return host(s, "Failed to convert a JavaScript value into a boolean");
  return std::optional<bool>{flag};
}

}  // namespace asn1::js
