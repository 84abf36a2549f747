// Decoding a record straight into a flat program, in one pass over its bytes.
#pragma once

#include "addon/flat_tree.hpp"
#include "core/classify.hpp"
#include "core/nesting.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Writes what decode_record and FlatProgram::add would write together, and
// fails as they would: a decoding failure at once, and a failure of the
// JavaScript shape (a naming attribute whose value kind has no string type)
// only once the whole record has decoded, as it would show after the tree.
// Each TLV is delimited once, by the value that holds it, and written as it
// is read. Objects that are not the CHOICE alternative their first TLV names
// (whose rules then read past that TLV) are decoded as a tree and added.
[[nodiscard]] Result<void> decode_flat(const RecordView& record, Nesting& nesting, FlatProgram& out);

}  // namespace asn1::addon
