#include "addon/byte_sources.hpp"

#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The rules' questions, each one Node-API call.
struct NapiHost {
  napi_env env;

  Result<bridge::JsType> type_of(napi_value value) {
    napi_valuetype type;
    ASN1_TRY(js::check(napi_typeof(env, value, &type)));
    return static_cast<bridge::JsType>(type);
  }
  Result<bool> is_array(napi_value value) {
    bool array = false;
    ASN1_TRY(js::check(napi_is_array(env, value, &array)));
    return array;
  }
  Result<bool> is_buffer(napi_value value) {
    bool buffer = false;
    ASN1_TRY(js::check(napi_is_buffer(env, value, &buffer)));
    return buffer;
  }
  Result<uint32_t> array_length(napi_value array) {
    uint32_t length = 0;
    ASN1_TRY(js::check(napi_get_array_length(env, array, &length)));
    return length;
  }
  Result<napi_value> element(napi_value array, uint32_t index) {
    napi_value element;
    ASN1_TRY(js::check(napi_get_element(env, array, index, &element)));
    return element;
  }
  Result<uint32_t> uint32_of(napi_value value) {
    uint32_t number = 0;
    ASN1_TRY(js::check(napi_get_value_uint32(env, value, &number)));
    return number;
  }
  Result<std::string> text_of(napi_value value) { return js::read_text(env, value); }
  Result<std::span<const uint8_t>> buffer_bytes(napi_value buffer) {
    void* data = nullptr;
    size_t length = 0;
    ASN1_TRY(js::check(napi_get_buffer_info(env, buffer, &data, &length)));
    return std::span<const uint8_t>(static_cast<const uint8_t*>(data), length);
  }
  Result<std::span<const uint8_t>> arraybuffer_bytes(napi_value arraybuffer) {
    void* data = nullptr;
    size_t length = 0;
    ASN1_TRY(js::check(napi_get_arraybuffer_info(env, arraybuffer, &data, &length)));
    return bridge::octets_at(data, length);
  }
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
