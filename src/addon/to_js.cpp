#include "addon/to_js.hpp"

#include "addon/flat_decode.hpp"
#include "addon/flat_tree.hpp"
#include "core/nesting.hpp"
#include "materialize_js.hpp"
#include "napi/scratch.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The materialiser is the first script compiled into each environment.
constexpr size_t kMaterializerSlot = 0;

// The JavaScript objects of the program's Made values, in an Array, each
// copied once from where its octets lie.
Result<napi_value> made_values(napi_env env, std::span<const MadeBytes> made) {
  ASN1_TRY_ASSIGN(napi_value values, js::make_array(env, made.size()));
  for (size_t i = 0; i < made.size(); ++i) {
    ASN1_TRY_ASSIGN(napi_value value, made[i].array_buffer ? js::make_arraybuffer(env, made[i].octets)
                                                           : js::make_buffer(env, made[i].octets));
    ASN1_TRY(js::set_element(env, values, static_cast<uint32_t>(i), value));
  }
  return values;
}

// The program's texts as one string, decoded as their encoding says.
Result<napi_value> texts_string(napi_env env, const FlatProgram::Parts& program) {
  if (program.encoding == FlatTexts::Latin1) return js::make_latin1_string(env, program.texts);
  return js::make_string(env, {reinterpret_cast<const char*>(program.texts.data()), program.texts.size()});
}

}  // namespace

// The materialiser reads the operations from a copy of them, in the scratch
// ArrayBuffer unless they are too large for it, and takes the texts as one string
// made here (one Node-API call, where decoding them in the script is a call
// back into native code). The Made values are passed only when there are some.
Result<napi_value> program_to_js(napi_env env, FlatProgram& flat) {
  flat.finish();
  const FlatProgram::Parts program = flat.parts();
  napi_value arguments[3] = {nullptr, nullptr, nullptr};
  ASN1_TRY_ASSIGN(arguments[1], texts_string(env, program));
  const size_t count = flat.made().empty() ? 2 : 3;
  if (count == 3) {
    ASN1_TRY_ASSIGN(arguments[2], made_values(env, flat.made()));
  }
  ASN1_TRY_ASSIGN(const js::ScratchCopy copy, js::ScratchCopy::make(env, program.operations));
  arguments[0] = copy.buffer();
  return js::call_script(env, kMaterializerSlot, {arguments, count});
}

Result<void> install_to_js(napi_env env) {
  ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kMaterializeSource));
  if (slot != kMaterializerSlot)
    return HostError{status::kGenericFailure, "materialiser compiled out of order"};
  return {};
}

Result<napi_value> to_js(napi_env env, const ASN1Data& node, size_t size_hint) {
  FlatProgram program(size_hint);
  ASN1_TRY(program.add(node));
  return program_to_js(env, program);
}

Result<napi_value> record_to_js(napi_env env, const RecordView& record) {
  FlatProgram program(record.data.size());
  Nesting nesting;
  ASN1_TRY(decode_flat(record, nesting, program));
  return program_to_js(env, program);
}

}  // namespace asn1::addon
