// The four BigInt helpers: numbers, decimal text and two's-complement bytes
// to and from JavaScript BigInts.
#include "addon/bigint_value.hpp"
#include "addon/exports.hpp"
#include "core/bigint.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {

napi_value integer_to_big_int(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    auto number = js::read_int64_arg(env, call->args[0]);
    if (!number) return std::move(number).failure();
    return js::operation(js::make_bigint(env, BigInt::from_i64(*number)));
  });
}

napi_value string_to_big_int(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    auto text = js::read_string_arg(env, call->args[0]);
    if (!text) return std::move(text).failure();
    auto value = BigInt::parse_decimal(*text);
    if (!value) return std::move(value).failure();
    return js::operation(js::make_bigint(env, *value));
  });
}

napi_value buffer_to_big_int(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    auto buffer = js::read_buffer_arg(env, call->args[0]);
    if (!buffer) return std::move(buffer).failure();
    return js::operation(js::make_bigint(env, BigInt::from_twos_complement(buffer->bytes())));
  });
}

napi_value big_int_to_buffer(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    auto bigint = js::read_bigint_arg(env, call->args[0]);
    if (!bigint) return std::move(bigint).failure();
    auto value = js::operation(read_bigint_value(env, *bigint));
    if (!value) return std::move(value).failure();
    return js::operation(js::make_buffer(env, value->to_twos_complement()));
  });
}

}  // namespace asn1::addon
