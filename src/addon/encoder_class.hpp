// The ASN1Encoder class facts.
#pragma once

#include "napi/classes.hpp"

namespace asn1::addon {

// The ASN1Encoder class. An instance wraps no native object: its DER,
// written when it is made (the tree never changes, so every call would write
// the same bytes), is kept in its class's instance store.
struct Encoder {};

}  // namespace asn1::addon

namespace asn1::js {

template <>
struct ClassTraits<addon::Encoder> {
  static constexpr const char* kJsName = "ASN1Encoder";
  static constexpr const char* kLookupFailure = "Failed to get constructor of class `ASN1Encoder`";
};

}  // namespace asn1::js
