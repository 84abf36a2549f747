// ASN1Encoder: one tree built from a JavaScript value, handed out as DER in
// an ArrayBuffer (toBER) or as Base64 text (toBase64); and JStoASN1, which
// builds such an instance from native code.
#include "addon/encoder_class.hpp"

#include <memory>

#include "addon/exports.hpp"
#include "addon/from_js.hpp"
#include "core/der_writer.hpp"
#include "core/text.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

std::unique_ptr<EncodedValue> encoded(const ASN1Data& tree) {
  auto der = encode_der(tree);
  if (!der) return std::make_unique<EncodedValue>();
  return std::make_unique<EncodedValue>(EncodedValue{std::move(der).value()});
}

// The DER of the instance's tree; every reason of the writer is reported as
// InvalidDataEncoding.
Result<std::span<const uint8_t>> encoded_self(napi_env env, napi_value self) {
  auto value = js::unwrap<EncodedValue>(env, self);
  if (!value) return std::move(value).failure();
  if (!(*value)->der) return ErrorKind::InvalidDataEncoding;
  return (*value)->der->bytes();
}

napi_value encoder_constructor(napi_env env, napi_callback_info info) {
  // JStoASN1 is creating the instance and wraps the tree itself.
  if (js::constructing_natively()) return nullptr;
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    auto tree = js::operation(value_from_js(env, call->args[0]));
    if (!tree) return std::move(tree).failure();
    ASN1_TRY(js::wrap_self(env, call->self, encoded(*tree)));
    return call->self;
  });
}

napi_value to_ber(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<1>(env, info);
    if (!call) return std::move(call).failure();
    // The flag has no effect; only its reading can fail.
    auto flag = js::read_unchecked_optional_bool_arg(env, call->args[0]);
    if (!flag) return std::move(flag).failure();
    auto der = encoded_self(env, call->self);
    if (!der) return std::move(der).failure();
    return js::make_arraybuffer(env, *der);
  });
}

napi_value to_base64(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<0>(env, info);
    if (!call) return std::move(call).failure();
    auto der = encoded_self(env, call->self);
    if (!der) return std::move(der).failure();
    return js::make_string(env, base64_encode(*der));
  });
}

constexpr js::MethodSpec kEncoderMethods[] = {
    {"toBER",    to_ber,    false},
    {"toBase64", to_base64, false},
};

}  // namespace

const js::ClassSpec kASN1EncoderClass = {"ASN1Encoder", "ASN1Encoder", encoder_constructor, kEncoderMethods};

napi_value js_to_asn1(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    auto call = js::read_call<2>(env, info);
    if (!call) return std::move(call).failure();
    // Read before the value is looked at.
    auto allow_undefined = js::read_optional_bool_arg(env, call->args[1]);
    if (!allow_undefined) return std::move(allow_undefined).failure();
    auto type = js::type_of(env, call->args[0]);
    if (!type) return std::move(type).failure();
    if (*type == napi_undefined) {
      if (allow_undefined->value_or(false)) return js::make_undefined(env);
      return ErrorKind::UnknownJsArgument;
    }
    auto tree = js::operation(value_from_js(env, call->args[0]));
    if (!tree) return std::move(tree).failure();
    return js::new_instance(env, encoded(*tree));
  });
}

}  // namespace asn1::addon
