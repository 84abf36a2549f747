// CHOICE decoding of ASN1Object values and of struct elements (ASN1Data in
// its context-tagged form), over one shared read position.
#pragma once

#include "core/ber_reader.hpp"
#include "core/model.hpp"
#include "core/nesting.hpp"
#include "core/result.hpp"

namespace asn1 {

// Tries Oid, Set, BitString, Struct, Context in that order on `reader`. An
// alternative whose tag matches takes the whole TLV even when it then rejects
// the contents, so later alternatives see the next TLV. MalformedData when no
// alternative fits or nesting passes kMaxDepth.
[[nodiscard]] Result<ASN1Object> decode_object_choice(BerReader& reader, Nesting& nesting);
// The same for a TLV whose nesting level the caller has already taken (the
// kind dispatch of a record), so that one TLV counts as one level.
[[nodiscard]] Result<ASN1Object> decode_object_alternatives(BerReader& reader, Nesting& nesting);

// The Set alternative: a SET, read from the start of `data`, holding exactly
// one SEQUENCE { OBJECT IDENTIFIER, character string }.
[[nodiscard]] Result<SetValue> read_set(ByteView data);
// Tries the context tags [0]..[11] in order, then takes any TLV as Unknown,
// with the same shared-position rule. MalformedData when no TLV is left or
// nesting passes kMaxDepth.
[[nodiscard]] Result<ASN1Data> decode_data_choice(BerReader& reader, Nesting& nesting);

}  // namespace asn1
