// Class facts of the ASN1Decoder record as a wrapped native object.
#pragma once

#include "core/model.hpp"
#include "napi/classes.hpp"

namespace asn1::js {

template <>
struct ClassTraits<DecoderRecord> {
  static constexpr const char* kJsName = "ASN1Decoder";
  static constexpr napi_type_tag kTag = {0x3f5e9a0c71d84b26ull, 0xb2c4e1f09a7d6358ull};
  static constexpr const char* kLookupFailure =
      "Failed to get constructor of class `ASN1Decoder` in `ToNapiValue`";
};

}  // namespace asn1::js
