// Named limits of the engine, with the reason for each.
#pragma once

#include <cstddef>

namespace asn1 {

// kMaxDepth bounds every recursion over nesting (decoding, conversion to and
// from JavaScript, encoding) so that hostile input fails cleanly instead of
// overflowing the stack, in a worker thread too. Real certificates nest about
// ten levels deep.
inline constexpr size_t kMaxDepth = 256;

}  // namespace asn1
