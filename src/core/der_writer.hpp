// DER encoding of an ASN1Data tree: the exact bytes the ASN1Encoder hands out.
#pragma once

#include "core/byte_block.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1 {

// The DER bytes of the tree (empty for a lone Undefined). On failure the
// error kind names the reason (UnknownOid, UnknownStringFormat,
// UnknownDateFormat, UknownContext, InvalidUtcTime, InvalidSimpleTypesOnly,
// InvalidDataEncoding); callers report every failure as InvalidDataEncoding.
// Runs in time linear in the output.
[[nodiscard]] Result<ByteBlock> encode_der(const ASN1Data& data);

}  // namespace asn1
