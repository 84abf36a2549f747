#include "addon/instance_store.hpp"

#include "addon/decoder_class.hpp"
#include "addon/encoder_class.hpp"
#include "instance_store_js.hpp"
#include "napi/classes.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// Compiles the store of T's class into the slot of `store`.
template <typename T>
Result<void> install_store(napi_env env, InstanceStore store) {
  ASN1_TRY_ASSIGN(napi_value cls, js::class_constructor<T>(env));
  ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kInstanceStoreSource, {&cls, 1}));
  if (slot != static_cast<size_t>(store))
    return HostError{status::kGenericFailure, "instance store compiled out of order"};
  return {};
}

}  // namespace

Result<void> install_instance_stores(napi_env env) {
  ASN1_TRY(install_store<Encoder>(env, InstanceStore::Encoder));
  return install_store<DecoderRecord>(env, InstanceStore::Decoder);
}

Result<napi_value> new_stamped(napi_env env, InstanceStore store, napi_value value) {
  ASN1_TRY_ASSIGN(napi_value undefined, js::make_undefined(env));
  napi_value arguments[2] = {undefined, value};
  // The store makes the class's first instance through its constructor.
  const js::NativeConstruction constructing;
  return js::call_script(env, static_cast<size_t>(store), arguments);
}

Result<void> stamp(napi_env env, InstanceStore store, napi_value instance, napi_value value) {
  napi_value arguments[2] = {instance, value};
  ASN1_TRY(js::call_script(env, static_cast<size_t>(store), arguments));
  return {};
}

Result<napi_value> kept(napi_env env, InstanceStore store, napi_value instance) {
  return js::call_script(env, static_cast<size_t>(store), {&instance, 1});
}

Result<napi_value> keep_octets(napi_env env, std::span<const uint8_t> octets) {
  if (octets.size() >= kLargeKept) return js::make_arraybuffer(env, octets);
  return js::make_latin1_string(env, octets);
}

Result<std::span<const uint8_t>> kept_octets(napi_env env, napi_value value, napi_valuetype type,
                                             Bytes& copy) {
  if (type == napi_string) return js::copy_latin1_string(env, value, copy);
  return js::arraybuffer_octets(env, value);
}

}  // namespace asn1::addon
