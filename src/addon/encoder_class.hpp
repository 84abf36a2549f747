// What an ASN1Encoder instance holds, and its class facts.
#pragma once

#include <optional>

#include "core/byte_block.hpp"
#include "napi/classes.hpp"

namespace asn1::addon {

// The DER of the instance's tree, or nothing when the writer refuses the
// tree. Written when the instance is made: the tree never changes, so every
// call would write the same bytes, and one block is cheaper to keep and to
// free than the tree's many small ones.
struct EncodedValue {
  std::optional<ByteBlock> der;
};

}  // namespace asn1::addon

namespace asn1::js {

template <>
struct ClassTraits<addon::EncodedValue> {
  static constexpr const char* kJsName = "ASN1Encoder";
  static constexpr napi_type_tag kTag = {0x3f5e8a2d71c94b06ull, 0xb2d4e61f09a37c58ull};
  static constexpr const char* kLookupFailure = "Failed to get constructor of class `ASN1Encoder`";
};

}  // namespace asn1::js
