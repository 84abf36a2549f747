// The native half of the asn1-native/tlv subpath: the structure parser over
// the caller's bytes, handed back as five 32-bit words per node for
// lib/tlv.js to turn into node objects.
#include "addon/tlv_structure.hpp"

#include <vector>

#include "core/tlv_tree.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"

namespace asn1::addon {
namespace {

// Word layout of one node: flags (class bits 0-1, constructed bit 2,
// indefinite bit 3), tag, offset, header length, length, descendants.
// lib/tlv.js reads the same layout.
constexpr size_t kWordsPerNode = 6;

// The bytes of a Uint8Array (a Buffer included) or an ArrayBuffer, read in
// place: no JavaScript runs while the parser holds them.
Result<std::span<const uint8_t>> view_bytes(napi_env env, napi_value value) {
  bool is_typedarray = false;
  ASN1_TRY(js::check(napi_is_typedarray(env, value, &is_typedarray)));
  if (is_typedarray) {
    napi_typedarray_type type;
    size_t length = 0;
    void* data = nullptr;
    ASN1_TRY(js::check(napi_get_typedarray_info(env, value, &type, &length, &data, nullptr, nullptr)));
    if (type == napi_uint8_array) return std::span<const uint8_t>(static_cast<const uint8_t*>(data), length);
  } else {
    bool is_arraybuffer = false;
    ASN1_TRY(js::check(napi_is_arraybuffer(env, value, &is_arraybuffer)));
    if (is_arraybuffer) {
      void* data = nullptr;
      size_t length = 0;
      ASN1_TRY(js::check(napi_get_arraybuffer_info(env, value, &data, &length)));
      return std::span<const uint8_t>(static_cast<const uint8_t*>(data), length);
    }
  }
  return HostError{status::kInvalidArg, "parseTLV takes a Buffer, a Uint8Array or an ArrayBuffer"};
}

Result<napi_value> node_words(napi_env env, const std::vector<TlvNode>& nodes) {
  void* data = nullptr;
  napi_value buffer;
  const size_t count = nodes.size() * kWordsPerNode;
  ASN1_TRY(js::check(napi_create_arraybuffer(env, count * sizeof(uint32_t), &data, &buffer)));
  auto* words = static_cast<uint32_t*>(data);
  for (const TlvNode& node : nodes) {
    *words++ = node.tag_class | (node.constructed ? 4u : 0u) | (node.indefinite ? 8u : 0u);
    *words++ = node.tag;
    *words++ = node.offset;
    *words++ = node.header_length;
    *words++ = node.length;
    *words++ = node.descendants;
  }
  napi_value array;
  ASN1_TRY(js::check(napi_create_typedarray(env, napi_uint32_array, count, buffer, 0, &array)));
  return array;
}

// The fault as [message, offset], which lib/tlv.js throws as its Error.
Result<napi_value> fault_pair(napi_env env, const TlvFault& fault) {
  napi_value pair, message, offset;
  ASN1_TRY(js::check(napi_create_array_with_length(env, 2, &pair)));
  ASN1_TRY(js::check(napi_create_string_utf8(env, fault.message.data(), fault.message.size(), &message)));
  ASN1_TRY(js::check(napi_create_double(env, static_cast<double>(fault.offset), &offset)));
  ASN1_TRY(js::check(napi_set_element(env, pair, 0, message)));
  ASN1_TRY(js::check(napi_set_element(env, pair, 1, offset)));
  return pair;
}

napi_value parse_structure(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto bytes, view_bytes(env, call.args[0]));
    std::vector<TlvNode> nodes;
    TlvFault fault;
    if (!parse_tlv_tree(bytes, nodes, fault)) return fault_pair(env, fault);
    return node_words(env, nodes);
  });
}

}  // namespace

Result<void> install_internals(napi_env env, napi_value exports) {
  napi_value internals, parse;
  ASN1_TRY(js::check(napi_create_object(env, &internals)));
  ASN1_TRY(
      js::check(napi_create_function(env, "parseTLV", NAPI_AUTO_LENGTH, parse_structure, nullptr, &parse)));
  ASN1_TRY(js::check(napi_set_named_property(env, internals, "parseTLV", parse)));
  const napi_property_descriptor hidden = {kInternalsKey, nullptr,   nullptr,           nullptr,
                                           nullptr,       internals, napi_configurable, nullptr};
  return js::check(napi_define_properties(env, exports, 1, &hidden));
}

}  // namespace asn1::addon
