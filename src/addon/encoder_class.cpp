// ASN1Encoder: one tree built from a JavaScript value, handed out as DER in
// an ArrayBuffer (toBER) or as Base64 text (toBase64); and JStoASN1, which
// builds such an instance from native code.
#include "addon/encoder_class.hpp"

#include <memory>

#include "addon/der_parts.hpp"
#include "addon/exports.hpp"
#include "addon/from_js.hpp"
#include "addon/instance_store.hpp"
#include "core/streaming_copy.hpp"
#include "core/text.hpp"
#include "napi/call.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// Large DER and DER with gaps whole, kept per thread for the next call.
thread_local Bytes whole_der;

// The instance's DER as keep_octets keeps octets, each large byte string
// copied straight from where the reader's copy of it is kept, or as its
// parts when byte strings were lent; null when the writer refused the value.
Result<napi_value> encoded(napi_env env, const std::optional<EncodedValue>& der) {
  if (!der) return js::make_null(env);
  if (der->gaps.empty()) return keep_octets(env, der->der);
  if (!der->lent.empty()) return keep_parts(env, *der);
  if (der->size() >= kLargeKept)
    return js::make_arraybuffer(env, der->size(), [&](uint8_t* out) { der->copy_to(out); });
  whole_der.resize(der->size());
  der->copy_to(whole_der.data());
  return js::make_latin1_string(env, whole_der);
}

// Where the DER of an instance is copied out of its strings: kept per thread
// for the next call, and small, since strings hold less than kLargeKept.
thread_local Bytes der_copy;

// What `use` makes of the pieces of the DER of the instance; every reason of
// the writer is reported as InvalidDataEncoding.
template <typename Use>
Result<napi_value> with_encoded_self(napi_env env, napi_value self, Use&& use) {
  ASN1_TRY_ASSIGN(napi_value der, kept(env, InstanceStore::Encoder, self));
  ASN1_TRY_ASSIGN(napi_valuetype type, js::type_of(env, der));
  if (type == napi_undefined) return js::unwrap_failure<Encoder>();
  if (type == napi_null) return ErrorKind::InvalidDataEncoding;
  ASN1_TRY_ASSIGN(const auto pieces, kept_der_pieces(env, der, type, der_copy));
  return use(pieces);
}

// The pieces of a DER one after another.
size_t joined_size(std::span<const std::span<const uint8_t>> pieces) {
  size_t size = 0;
  for (const auto piece : pieces) size += piece.size();
  return size;
}
void join(std::span<const std::span<const uint8_t>> pieces, uint8_t* out) {
  for (const auto piece : pieces) {
    copy_streaming(out, piece.data(), piece.size());
    out += piece.size();
  }
}

// The DER value of an instance from the block the reader gave back.
Result<napi_value> written(napi_env env, napi_callback_info info, DerConversion& conversion) {
  ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
  ASN1_TRY_ASSIGN(const auto der, js::operation(conversion.write(env, call.args[0])));
  return encoded(env, der);
}

// write(block): the DER value of an instance, or undefined when the
// innermost conversion now holds the failure instead. Only the store calls
// it, while its stamp runs inside stamp_der.
napi_value write_der(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    DerConversion* conversion = DerConversion::innermost();
    if (!conversion) return HostError{status::kGenericFailure, "no conversion open"};
    Result<napi_value> der_value = written(env, info, *conversion);
    if (der_value.ok()) return der_value;
    conversion->hold(std::move(der_value).failure());
    return js::make_undefined(env);
  });
}

// `instance` (a new one when null) stamped with the DER of `value`, or the
// conversion's first failure.
Result<napi_value> stamp_der(napi_env env, napi_value instance, napi_value value) {
  DerConversion conversion;
  ASN1_TRY_ASSIGN(napi_value stamped, stamp(env, InstanceStore::Encoder, instance, value));
  if (conversion.failure()) return *conversion.failure();
  return stamped;
}

napi_value encoder_constructor(napi_env env, napi_callback_info info) {
  // JStoASN1 is creating the instance and stamps it itself.
  if (js::constructing_natively()) return nullptr;
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY(stamp_der(env, call.self, call.args[0]));
    return call.self;
  });
}

napi_value to_ber(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    // The flag has no effect; only its reading can fail.
    ASN1_TRY(js::read_unchecked_optional_bool_arg(env, call.args[0]));
    return with_encoded_self(env, call.self, [&](std::span<const std::span<const uint8_t>> pieces) {
      return js::make_arraybuffer(env, joined_size(pieces), [&](uint8_t* out) { join(pieces, out); });
    });
  });
}

napi_value to_base64(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<0>(env, info));
    return with_encoded_self(env, call.self, [&](std::span<const std::span<const uint8_t>> pieces) {
      if (pieces.size() == 1) return js::make_ascii_string(env, base64_encode(pieces[0]));
      Bytes der(joined_size(pieces));
      join(pieces, der.data());
      return js::make_ascii_string(env, base64_encode(der));
    });
  });
}

constexpr js::MethodSpec kEncoderMethods[] = {
    {"toBER", to_ber, false},
    {"toBase64", to_base64, false},
};

}  // namespace

const js::ClassSpec kASN1EncoderClass = {"ASN1Encoder", "ASN1Encoder", encoder_constructor, kEncoderMethods};

napi_value js_to_asn1(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<2>(env, info));
    // Read before the value is looked at.
    ASN1_TRY_ASSIGN(const auto allow_undefined, js::read_optional_bool_arg(env, call.args[1]));
    ASN1_TRY_ASSIGN(const napi_valuetype type, js::type_of(env, call.args[0]));
    if (type == napi_undefined) {
      if (allow_undefined.value_or(false)) return js::make_undefined(env);
      return ErrorKind::UnknownJsArgument;
    }
    return stamp_der(env, nullptr, call.args[0]);
  });
}

Result<napi_value> make_der_writer(napi_env env) {
  return js::call_out<napi_value>({}, napi_create_function, env, "write", NAPI_AUTO_LENGTH, write_der,
                                  nullptr);
}

}  // namespace asn1::addon
