// The messages of a JavaScript value of the wrong type. Types keep the
// numbers Node-API gives them (napi_valuetype 0..9), so that code without a
// Node-API header, such as the reading of a value program, gives the same
// texts as the argument checks.
#pragma once

#include <string>
#include <string_view>

#include "core/error.hpp"

namespace asn1 {

// "Undefined" .. "BigInt", or "Unknown" for any other number.
std::string_view js_type_name(int type);
// "Expect value to be {expected}, but received {actual}".
std::string type_mismatch_message(int expected, int actual);
// The same for a value that may also be undefined or null.
std::string optional_mismatch_message(int expected, int actual);
// `inner` with its message prefixed "Object property '{name}' type mismatch. ".
[[nodiscard]] HostError property_mismatch(std::string_view name, HostError inner);

}  // namespace asn1
