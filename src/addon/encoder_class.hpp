// The ASN1Encoder class facts.
#pragma once

#include <node_api.h>

#include "core/result.hpp"
#include "napi/classes.hpp"

namespace asn1::addon {

// The ASN1Encoder class. An instance wraps no native object: its DER,
// written when it is made (the tree never changes, so every call would write
// the same bytes), is kept in its class's instance store.
struct Encoder {};

// The native function that the encoder's instance store calls with each
// block the value reader gives back, for the DER to keep.
[[nodiscard]] Result<napi_value> make_der_writer(napi_env env);

}  // namespace asn1::addon

namespace asn1::js {

template <>
struct ClassTraits<addon::Encoder> {
  static constexpr const char* kJsName = "ASN1Encoder";
  static constexpr const char* kLookupFailure = "Failed to get constructor of class `ASN1Encoder`";
};

}  // namespace asn1::js
