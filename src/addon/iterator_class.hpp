// Class facts of the iterator record (the SEQUENCE walk that intoArray
// uses) as a wrapped native object. No export hands one out, so a wrapped
// record never outlives the bytes its items view.
#pragma once

#include "core/decode.hpp"
#include "napi/classes.hpp"

namespace asn1::js {

template <>
struct ClassTraits<SequenceIterator> {
  static constexpr const char* kJsName = "ASN1Iterator";
  static constexpr napi_type_tag kTag = {0x6a1c0b3e9d254f11ull, 0x8e7d2c41a9b05f03ull};
  static constexpr const char* kLookupFailure = "Failed to get constructor of class `ASN1Iterator`";
};

}  // namespace asn1::js
