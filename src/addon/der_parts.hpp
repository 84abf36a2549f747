// A large DER that an ASN1Encoder instance keeps as its parts: the Buffers
// that the byte strings lent to its conversion were copied into, as they
// are, and the DER around them, so that handing it out copies each octet
// once more only.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <span>

#include "addon/from_js.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// The DER of `value`, which has lent strings, as an Array of its parts in
// order: the lent strings' Buffers, and between them the rest of the DER as
// one-byte strings (Buffers from kLargeKept on).
[[nodiscard]] Result<napi_value> keep_parts(napi_env env, const EncodedValue& value);

// The octets of a DER that an instance keeps (of host type `type`: a number,
// a one-byte string, an ArrayBuffer or an Array of parts) as pieces in order,
// each where it lies, a number's or a string's copied into `copy`. Valid
// until the next call on this thread, while no JavaScript runs.
[[nodiscard]] Result<std::span<const std::span<const uint8_t>>> kept_der_pieces(napi_env env, napi_value der,
                                                                                napi_valuetype type,
                                                                                Bytes& copy);

}  // namespace asn1::addon
