// Conversion of decoded ASN.1 values into JavaScript values and descriptive
// objects. Native code writes them as one program (flat_tree.hpp), decoding
// records straight into it or flattening a decoded node, and a JavaScript
// materialiser, compiled once per environment, builds the values from it:
// creating them one Node-API call at a time costs several times more.
#pragma once

#include <node_api.h>

#include "addon/flat_tree.hpp"
#include "core/classify.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Compiles the materialiser into the environment; called at registration.
[[nodiscard]] Result<void> install_to_js(napi_env env);

// The JavaScript value of a decoded node. Fails with MalformedData past
// kMaxDepth levels of nesting, UnknownStringFormat for a naming attribute
// whose value kind has no string type, or the failing Node-API call's status.
// `size_hint`, the size of the encoding the node came from, sizes the program.
[[nodiscard]] Result<napi_value> to_js(napi_env env, const ASN1Data& node, size_t size_hint = 0);

// The JavaScript value of a record, decoded straight into the program (see
// flat_decode.hpp): the failures of decode_record, then those above.
[[nodiscard]] Result<napi_value> record_to_js(napi_env env, const RecordView& record);

// The JavaScript value of a whole program; nothing may be added to it after.
[[nodiscard]] Result<napi_value> program_to_js(napi_env env, FlatProgram& program);

}  // namespace asn1::addon
