// Class facts of an ASN1Data tree wrapped as an ASN1Encoder instance.
#pragma once

#include "core/model.hpp"
#include "napi/classes.hpp"

namespace asn1::js {

template <>
struct ClassTraits<ASN1Data> {
  static constexpr const char* kJsName = "ASN1Encoder";
  static constexpr napi_type_tag kTag = {0x3f5e8a2d71c94b06ull, 0xb2d4e61f09a37c58ull};
  static constexpr const char* kLookupFailure = "Failed to get constructor of class `ASN1Encoder`";
};

}  // namespace asn1::js
