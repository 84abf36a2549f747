// The export tables: each addon unit contributes its functions and classes,
// and the module entry installs them in this order.
#pragma once

#include <node_api.h>

#include "napi/classes.hpp"

namespace asn1::addon {

struct FunctionExport {
  const char* js_name;
  const char* native_name;
  napi_callback callback;
};

// Order of the function exports on `exports`.
napi_value asn1_to_js(napi_env env, napi_callback_info info);
napi_value js_to_asn1(napi_env env, napi_callback_info info);
extern const napi_callback buffer_to_big_int;
extern const napi_callback string_to_big_int;
extern const napi_callback big_int_to_buffer;
extern const napi_callback integer_to_big_int;

extern const js::ClassSpec kASN1DecoderClass;
extern const js::ClassSpec kASN1EncoderClass;
extern const js::ClassSpec kAsn1IteratorClass;
extern const js::ClassSpec kASN1IteratorClass;

}  // namespace asn1::addon
