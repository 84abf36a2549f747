// Conversion of decoded ASN.1 nodes into JavaScript values and descriptive
// objects. The whole strategy lives behind ToJs, so it can change (for
// example to a buffer of instructions read by a JavaScript materialiser)
// without touching the decoder.
#pragma once

#include <node_api.h>

#include "addon/js_strings.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Converts the nodes of one call; the strings it needs are looked up once
// per converter, so a caller converting several nodes keeps one.
class ToJs {
 public:
  explicit ToJs(napi_env env) : env_(env), strings_(env) {}

  // The JavaScript value of `node`, which is taken over. Fails with
  // MalformedData past kMaxDepth levels of nesting, UnknownStringFormat for a
  // naming attribute whose value kind has no string type, or the failing
  // Node-API call's status.
  [[nodiscard]] Result<napi_value> convert(ASN1Data&& node);

 private:
  napi_env env_;
  JsStrings strings_;
};

// The same for a single node.
[[nodiscard]] inline Result<napi_value> to_js(napi_env env, ASN1Data&& node) {
  return ToJs(env).convert(std::move(node));
}

}  // namespace asn1::addon
