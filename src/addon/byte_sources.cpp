/*
 * Puts the byte-source rules' questions to a JavaScript value through Node-API. Each entry point
 * wraps the environment in a stack-built host and hands it, with the value, to its namesake in
 * bridge, which asks the host what it needs.
 */
#include "addon/byte_sources.hpp"

#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The rules' questions, each one Node-API call.
struct NapiHost {
  napi_env env;

  Result<bridge::JsType> type_of(napi_value value) {
    ASN1_TRY_ASSIGN(napi_valuetype type, js::call_out<napi_valuetype>({}, napi_typeof, env, value));
    // The cast maps by number, so JsType must number its types as napi_valuetype does; a mismatch
    // would still compile.
    return static_cast<bridge::JsType>(type);
  }
  Result<bool> is_array(napi_value v) { return js::call_out<bool>({}, napi_is_array, env, v); }
  Result<bool> is_buffer(napi_value v) { return js::call_out<bool>({}, napi_is_buffer, env, v); }
  Result<uint32_t> array_length(napi_value v) {
    return js::call_out<uint32_t>({}, napi_get_array_length, env, v);
  }
  Result<napi_value> element(napi_value v, uint32_t i) {
    return js::call_out<napi_value>({}, napi_get_element, env, v, i);
  }
  // Node-API converts modulo 2^32 and drops fractions: -1 arrives as 4294967295, 1.5 as 1. A
  // non-number fails.
  Result<uint32_t> uint32_of(napi_value v) {
    return js::call_out<uint32_t>({}, napi_get_value_uint32, env, v);
  }
  Result<std::string> text_of(napi_value v) { return js::read_text(env, v); }
  // The span borrows the Buffer's memory, so the Buffer must outlive it.
  Result<std::span<const uint8_t>> buffer_bytes(napi_value v) {
    void* data = nullptr;
    size_t length = 0;
    ASN1_TRY(js::check(napi_get_buffer_info(env, v, &data, &length)));
    return octets_at(data, length);
  }
  Result<std::span<const uint8_t>> arraybuffer_bytes(napi_value v) { return js::arraybuffer_octets(env, v); }
};

}  // namespace

Result<bridge::ByteSourceView> view_byte_source(napi_env env, napi_value value) {
  NapiHost host{env};
  return bridge::view_byte_source(host, value);
}

Result<bridge::ByteSourceView> view_der_source(napi_env env, napi_value value) {
  NapiHost host{env};
  return bridge::view_der_source(host, value);
}

}  // namespace asn1::addon
