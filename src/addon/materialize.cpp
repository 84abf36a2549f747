#include "addon/materialize.hpp"

#include "addon/flat_tree.hpp"
#include "materialize_js.hpp"
#include "napi/script.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// install_materializer runs first at registration, so the slot is the first.
constexpr size_t kMaterializerSlot = 0;

}  // namespace

Result<void> install_materializer(napi_env env) {
  auto slot = js::compile_script(env, kMaterializeSource);
  if (!slot) return std::move(slot).failure();
  return {};
}

Result<napi_value> to_js(napi_env env, const ASN1Data& node) {
  // One program buffer per thread, reused: its capacity settles at the size
  // of the largest tree met.
  thread_local Bytes program;
  program.clear();
  ASN1_TRY(flatten(node, program));
  auto buffer = js::make_buffer_copy(env, program);
  if (!buffer) return buffer;
  return js::call_script(env, kMaterializerSlot, *buffer);
}

}  // namespace asn1::addon
