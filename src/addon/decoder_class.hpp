// Class facts of ASN1Decoder, whose instances keep bytes that classify into a record.
#pragma once

#include "core/model.hpp"
#include "napi/classes.hpp"

namespace asn1::js {

template <>
struct ClassTraits<DecoderRecord> {
  static constexpr const char* kJsName = "ASN1Decoder";
  static constexpr const char* kLookupFailure =
      "Failed to get constructor of class `ASN1Decoder` in `ToNapiValue`";
};

}  // namespace asn1::js
