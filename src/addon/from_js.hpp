// The conversion of JavaScript values and descriptive objects into one
// ASN1Data tree, the input of the DER writer.
#pragma once

#include <node_api.h>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Compiles the value reader into the environment, after the materialiser.
[[nodiscard]] Result<void> install_from_js(napi_env env);

// The tree of any JavaScript value, copied out of the JavaScript heap, or the
// first failure met (no partial tree). Getters run in the order the
// properties are read, and a getter's own exception propagates. Arrays,
// structs and context tags nested past kMaxDepth fail with InvalidArg
// "Nesting deeper than {kMaxDepth} levels".
[[nodiscard]] Result<ASN1Data> value_from_js(napi_env env, napi_value value);

}  // namespace asn1::addon
