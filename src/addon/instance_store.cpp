#include "addon/instance_store.hpp"

#include "instance_store_js.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"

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

}  // namespace asn1::addon
