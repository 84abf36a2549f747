// The byte sources of ASN1toJS and the ASN1Decoder constructor, read from
// JavaScript values by the rules of bridge/byte_source.hpp.
#pragma once

#include <node_api.h>

#include "bridge/byte_source.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// An array of numbers 0..255, a Buffer or an ArrayBuffer.
[[nodiscard]] Result<bridge::ByteSourceView> view_byte_source(napi_env env, napi_value value);
// null, Base64 or hex text, or a byte source.
[[nodiscard]] Result<bridge::ByteSourceView> view_der_source(napi_env env, napi_value value);

}  // namespace asn1::addon
