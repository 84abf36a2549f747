// ASN1toJS: DER given as null, Base64 or hex text, or a byte source, decoded
// and converted to JavaScript values.
#include "addon/exports.hpp"
#include "addon/to_js.hpp"
#include "core/classify.hpp"
#include "core/text.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// Base64 first; hex only for an even-length text that Base64 refuses.
Result<Bytes> text_to_bytes(std::string_view text) {
  auto bytes = base64_decode(text);
  if (bytes || text.size() % 2 != 0) return bytes;
  return hex_decode(text);
}

// Bytes of a Buffer or ArrayBuffer are read in place: nothing runs JavaScript
// until the decoded tree no longer refers to them.
Result<js::ByteSourceView> read_der(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(napi_valuetype type, js::type_of(env, value));
  if (type == napi_null) return js::ByteSourceView::copied(Bytes{0x05, 0x00});
  if (type == napi_string) {
    ASN1_TRY_ASSIGN(std::string text, js::read_text(env, value));
    ASN1_TRY_ASSIGN(Bytes bytes, text_to_bytes(text));
    return js::ByteSourceView::copied(std::move(bytes));
  }
  return js::view_byte_source(env, value);
}

Result<napi_value> decode_to_js(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(js::ByteSourceView der, read_der(env, value));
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
