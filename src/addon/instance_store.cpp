#include "addon/instance_store.hpp"

#include "instance_store_js.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {

Result<void> install_instance_stores(napi_env env) {
  for (const InstanceStore store : {InstanceStore::Encoder, InstanceStore::Decoder}) {
    ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kInstanceStoreSource));
    if (slot != static_cast<size_t>(store))
      return HostError{status::kGenericFailure, "instance store compiled out of order"};
  }
  return {};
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
  if (type == napi_string) {
    ASN1_TRY(js::read_latin1_string(env, value, copy));
    return std::span<const uint8_t>(copy);
  }
  return js::arraybuffer_octets(env, value);
}

}  // namespace asn1::addon
