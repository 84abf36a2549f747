// The module entry: installs the function exports in their fixed order, then
// the classes, for every JavaScript environment that loads the addon.
#include <node_api.h>

#include <string>

#include "addon/exports.hpp"
#include "addon/from_js.hpp"
#include "addon/instance_store.hpp"
#include "addon/local_offset.hpp"
#include "addon/tlv_structure.hpp"
#include "addon/to_js.hpp"
#include "napi/status.hpp"
#include "platform/thread_exit.hpp"

namespace asn1::addon {
namespace {

const FunctionExport kFunctions[] = {
    {"ASN1toJS", "asn1_to_js", asn1_to_js},
    {"JStoASN1", "js_to_asn1", js_to_asn1},
    {"BufferToBigInt", "get_big_int_from_buffer", buffer_to_big_int},
    {"StringToBigInt", "get_big_int_from_string", string_to_big_int},
    {"ASN1BigIntToBuffer", "get_buffer_from_big_int", big_int_to_buffer},
    {"ASN1IntegerToBigInt", "get_big_int_from_integer", integer_to_big_int},
};

const js::ClassSpec* const kClasses[] = {
    &kASN1DecoderClass,
    &kASN1EncoderClass,
    &kAsn1IteratorClass,
    &kASN1IteratorClass,
};

// The environment's last cleanup: hooks run in the reverse order of their
// adding, so this one, added first, runs after every other has used the
// thread's storage.
void end_thread_storage(void*) { asn1::platform::run_thread_exit_destructors(); }

void throw_host(napi_env env, napi_status status, std::string message) {
  js::throw_failure(env, HostError{static_cast<int>(status), std::move(message)});
}

// A failing export is thrown into the environment and the others still install.
void install_function(napi_env env, napi_value exports, const FunctionExport& entry) {
  napi_value function;
  if (napi_status s =
          napi_create_function(env, entry.js_name, NAPI_AUTO_LENGTH, entry.callback, nullptr, &function);
      s != napi_ok)
    return throw_host(env, s, std::string("Failed to register function `") + entry.native_name + "`");
  if (napi_status s = napi_set_named_property(env, exports, entry.js_name, function); s != napi_ok)
    throw_host(env, s, std::string("Failed to register export `") + entry.js_name + "`");
}

void install_class(napi_env env, napi_value exports, const js::ClassSpec& definition) {
  auto cls = js::define_class(env, definition);
  if (!cls) return js::throw_failure(env, cls.failure());
  if (napi_status s = napi_set_named_property(env, exports, definition.js_name, *cls); s != napi_ok)
    throw_host(env, s, js::registration_failure(definition));
}

}  // namespace
}  // namespace asn1::addon

extern "C" NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  using namespace asn1::addon;
  if (napi_status s = napi_add_env_cleanup_hook(env, end_thread_storage, nullptr); s != napi_ok)
    throw_host(env, s, "Failed to add the environment's cleanup");
  asn1::js::install_env_state(env);
  // In this order: the scripts take the slots their users expect.
  for (const auto install : {install_to_js, install_from_js, install_local_offset})
    if (auto installed = install(env); !installed) asn1::js::throw_failure(env, installed.failure());
  for (const auto& entry : kFunctions) install_function(env, exports, entry);
  for (const auto* definition : kClasses) install_class(env, exports, *definition);
  // The stores make instances of the classes, and take the slots after those above.
  if (auto installed = install_instance_stores(env); !installed)
    asn1::js::throw_failure(env, installed.failure());
  if (auto installed = install_internals(env, exports); !installed)
    asn1::js::throw_failure(env, installed.failure());
  return exports;
}
