// Conversion of decoded ASN.1 values into JavaScript values and descriptive
// objects. Native code writes them as one program (flat_tree.hpp), decoding
// records straight into it or flattening a decoded node, and a JavaScript
// materialiser, compiled once per environment, builds the values from it:
// creating them one Node-API call at a time costs several times more.
#pragma once

#include <node_api.h>

#include "addon/flat_tree.hpp"
#include "core/classify.hpp"
#include "core/nesting.hpp"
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

// An array whose elements are converted one by one as they are added, so a
// failing element ends the conversion before any later one is looked at.
class ArrayToJs {
 public:
  ArrayToJs(uint32_t count, size_t size_hint);
  // Decodes the element straight into the array (see record_to_js).
  [[nodiscard]] Result<void> add(const RecordView& element, Nesting& nesting);
  // The array; its length is the count given, so every element must be added.
  [[nodiscard]] Result<napi_value> finish(napi_env env);

 private:
  FlatProgram program_;
};

}  // namespace asn1::addon
