// ASN1toJS: DER given as null, Base64 or hex text, or a byte source, decoded
// and converted to JavaScript values.
#include "addon/byte_sources.hpp"
#include "addon/exports.hpp"
#include "addon/to_js.hpp"
#include "core/classify.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"

namespace asn1::addon {
namespace {

// Bytes of a Buffer or ArrayBuffer are read in place: nothing runs JavaScript
// until the decoded tree no longer refers to them.
Result<napi_value> decode_to_js(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(bridge::ByteSourceView der, view_der_source(env, value));
  return record_to_js(env, classify_view(der.bytes()));
}

}  // namespace

napi_value asn1_to_js(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    return js::operation(decode_to_js(env, call.args[0]));
  });
}

}  // namespace asn1::addon
