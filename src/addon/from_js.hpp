// The conversion of JavaScript values and descriptive objects into one
// ASN1Data tree, the input of the DER writer.
#pragma once

#include <node_api.h>

#include <cstddef>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// The tree of any JavaScript value, copied out of the JavaScript heap, or the
// first failure met (no partial tree). `depth` counts the arrays, structs
// and context tags around the value; past kMaxDepth the conversion fails
// with InvalidArg "Nesting deeper than {kMaxDepth} levels".
[[nodiscard]] Result<ASN1Data> value_from_js(napi_env env, napi_value value, size_t depth = 0);

// The ASN1Object a descriptive object (its `type` one of "oid", "set",
// "string", "date", "bitstring", "struct", "context") stands for, or the
// failure of its first unusable property. Getters run in the order the
// properties are read.
[[nodiscard]] Result<ASN1Object> object_from_js(napi_env env, napi_value object, size_t depth);

}  // namespace asn1::addon
