// The native half of the asn1-native/tlv subpath: the structure parser over
// the caller's bytes, its nodes written as words (src/bridge/tlv_words.hpp)
// for tlv_nodes.js, which builds the node objects and is what the internals
// object hands out as parseTLV.
#include "addon/tlv_structure.hpp"

#include <string>

#include "bridge/tlv_words.hpp"
#include "napi/call.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"
#include "tlv_nodes_js.hpp"

namespace asn1::addon {
namespace {

// The bytes of a Uint8Array (a Buffer included) or an ArrayBuffer, read in
// place: no JavaScript runs while the parser holds them.
Result<std::span<const uint8_t>> view_bytes(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(const auto view, js::typed_array_elements<uint8_t>(env, value));
  if (view) return std::span<const uint8_t>(*view);
  ASN1_TRY_ASSIGN(const bool arraybuffer, js::call_out<bool>({}, napi_is_arraybuffer, env, value));
  if (arraybuffer) return js::arraybuffer_octets(env, value);
  return HostError{status::kInvalidArg, "parseTLV takes a Buffer, a Uint8Array or an ArrayBuffer"};
}

// The words of a Uint32Array as they are now: empty when `value` is anything
// else or its memory has been detached.
Result<std::span<uint32_t>> attached_words(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(const auto words, js::typed_array_elements<uint32_t>(env, value));
  return words.value_or(std::span<uint32_t>());
}

// The fault thrown as an Error with code "GenericFailure" and its `offset`.
Result<void> throw_fault(napi_env env, const TlvFault& fault) {
  const std::string message = fault.display();
  napi_value code, text, offset, error;
  ASN1_TRY(js::check(napi_create_string_utf8(env, "GenericFailure", NAPI_AUTO_LENGTH, &code)));
  ASN1_TRY(js::check(napi_create_string_utf8(env, message.data(), message.size(), &text)));
  ASN1_TRY(js::check(napi_create_error(env, code, text, &error)));
  ASN1_TRY(js::check(napi_create_double(env, static_cast<double>(fault.offset), &offset)));
  ASN1_TRY(js::check(napi_set_named_property(env, error, "offset", offset)));
  return js::check(napi_throw(env, error));
}

// parseWords(bytes, scratch): parses `bytes` and returns the node count when
// their words fit in `scratch`, the script's own Uint32Array, asked for its
// memory on every call; otherwise a new Uint32Array holding them. Throws the
// fault of input it cannot read.
napi_value parse_words(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<2>(env, info));
    ASN1_TRY_ASSIGN(auto bytes, view_bytes(env, call.args[0]));
    ASN1_TRY_ASSIGN(auto scratch, attached_words(env, call.args[1]));
    napi_value own_words = nullptr;
    const auto own_room = [&](size_t count) -> Result<std::span<uint32_t>> {
      void* data = nullptr;
      napi_value buffer;
      ASN1_TRY(js::check(napi_create_arraybuffer(env, count * sizeof(uint32_t), &data, &buffer)));
      ASN1_TRY(js::check(napi_create_typedarray(env, napi_uint32_array, count, buffer, 0, &own_words)));
      return std::span<uint32_t>(static_cast<uint32_t*>(data), count);
    };
    TlvFault fault;
    ASN1_TRY_ASSIGN(const auto written, bridge::parse_tlv_words(bytes, scratch, own_room, fault));
    if (!written) {
      ASN1_TRY(throw_fault(env, fault));
      return napi_value{nullptr};
    }
    if (!written->in_scratch) return own_words;
    return js::make_uint32(env, static_cast<uint32_t>(written->nodes));
  });
}

}  // namespace

Result<void> install_internals(napi_env env, napi_value exports) {
  napi_value internals, parse_native;
  ASN1_TRY(js::check(napi_create_object(env, &internals)));
  ASN1_TRY(js::check(
      napi_create_function(env, "parseWords", NAPI_AUTO_LENGTH, parse_words, nullptr, &parse_native)));
  const napi_value setup[] = {parse_native};
  ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kTlvNodesSource, setup));
  ASN1_TRY_ASSIGN(napi_value parse, js::script_function(env, slot));
  ASN1_TRY(js::check(napi_set_named_property(env, internals, "parseTLV", parse)));
  const napi_property_descriptor hidden = {kInternalsKey, nullptr,   nullptr,           nullptr,
                                           nullptr,       internals, napi_configurable, nullptr};
  return js::check(napi_define_properties(env, exports, 1, &hidden));
}

}  // namespace asn1::addon
