// The value program of a value-model tree, as the JavaScript reader would
// write it for the JavaScript value that describes the same tree, so that
// native tests and fuzzers build their inputs as trees and still run the
// encoder users run. Example: an Array holding Null gives the program
// Array Null End, which encodes as 30 02 05 00.
#pragma once

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// The program of the tree. Nodes no JavaScript value describes end it with
// the failure the conversion reports: InvalidSimpleTypesOnly for a Text node
// and for raw octets outside an implicit tag, UnknownObject for an object
// node without its object, UnknownDateFormat for a date without a kind,
// InvalidContextNonSequence for a context kind that is neither "explicit"
// nor "implicit". UtcTime and GeneralizedTime nodes are the dates of kind
// "utc" and "general"; strings the string objects of their kind.
[[nodiscard]] Bytes program_of_tree(const ASN1Data& tree);

// The DER of the tree through its program (empty for a lone Undefined); the
// conversion's failure, or the writer's reason for refusing the value.
[[nodiscard]] Result<Bytes> encode_tree(const ASN1Data& tree);

}  // namespace asn1::bridge
