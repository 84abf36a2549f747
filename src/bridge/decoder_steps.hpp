// The extraction steps of ASN1Decoder: each decodes the record's bytes
// afresh with its own content routine, whatever kind the record was
// classified as, and leaves the record as it was, so that any step can run
// any number of times in any order with the same result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "addon/flat_tree.hpp"
#include "core/classify.hpp"
#include "core/bigint.hpp"
#include "core/datetime.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// The record of an instance made by fromBase64 or fromHex: the text decoded
// by that rule alone, then classified; UnknownStringFormat when the rule
// refuses the text.
[[nodiscard]] Result<DecoderRecord> decoder_from_base64(std::string_view text);
[[nodiscard]] Result<DecoderRecord> decoder_from_hex(std::string_view text);

// Every step below fails with MalformedData when its routine refuses the
// bytes, unless it says otherwise.

[[nodiscard]] Result<bool> into_bool(const RecordView& record);
[[nodiscard]] Result<int64_t> into_integer(const RecordView& record);
[[nodiscard]] Result<BigInt> into_big_int(const RecordView& record);
// UnknownStringFormat for a record that is not a universal character string.
[[nodiscard]] Result<std::string> into_string(const RecordView& record);
// The OCTET STRING contents, for intoBuffer and intoBytes.
[[nodiscard]] Result<Bytes> into_octets(const RecordView& record);
// The bit string object; empty contents give no bits and unusedBits 0.
[[nodiscard]] Result<ASN1Data> into_bit_string(const RecordView& record);
[[nodiscard]] Result<ASN1Data> into_oid(const RecordView& record);
// The context object: every failure of the context reader is MalformedData.
[[nodiscard]] Result<ASN1Data> into_context_tag(const RecordView& record);
// The instant of a UTCTime or GeneralizedTime; the time parser's own
// failure for text it refuses.
[[nodiscard]] Result<DateTime> into_date(const RecordView& record);
// Writes the array of the SEQUENCE's elements into `out`, each decoded as
// ASN1toJS decodes it; bytes that are not a well-formed SEQUENCE give an
// empty array. The first element that fails ends the walk with its failure,
// before any later element is decoded.
[[nodiscard]] Result<void> into_array(const RecordView& record, addon::FlatProgram& out);
// The walk that defines into_array, element by element: the contents split
// once to count them, before any element is decoded, then read again (a
// second reading of the headers costs less than a list of the elements).
// into_array takes it only where a SEQUENCE does not decode whole in one
// pass, as ASN1toJS decodes it, which on success writes the same program.
[[nodiscard]] Result<void> walk_array(const RecordView& record, addon::FlatProgram& out);

}  // namespace asn1::bridge
