/*
 * Turns numeric JavaScript type codes into names and builds the mismatch texts around them, each
 * name coming from one range-checked table.
 */
#include "core/type_messages.hpp"

#include <array>

namespace asn1 {
namespace {

// The index is the type number, so the order must not change: 0 gives "Undefined" and 9 gives
// "BigInt".
constexpr std::array<std::string_view, 10> kTypeNames = {
    "Undefined", "Null", "Boolean", "Number", "String", "Symbol", "Object", "Function", "External", "BigInt",
};

}  // namespace

std::string_view js_type_name(int type) {
  return type >= 0 && type < static_cast<int>(kTypeNames.size()) ? kTypeNames[static_cast<size_t>(type)]
                                                                 : "Unknown";
}

std::string type_mismatch_message(int expected, int actual) {
  return "Expect value to be " + std::string(js_type_name(expected)) + ", but received " +
         std::string(js_type_name(actual));
}

std::string optional_mismatch_message(int expected, int actual) {
  return "Expect value to be " + std::string(js_type_name(expected)) + ", undefined or null, but received " +
         std::string(js_type_name(actual));
}

// Only the message changes and the status of `inner` carries through; wrapping twice puts the
// outer property first.
HostError property_mismatch(std::string_view name, HostError inner) {
  inner.message = "Object property '" + std::string(name) + "' type mismatch. " + inner.message;
  return inner;
}

}  // namespace asn1
