// The structure view: one BER TLV read into a flat list of its nodes, with
// every offset, header length and length, so that nothing of the input is
// lost or interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace asn1 {

// One TLV of the tree, in preorder. Its `children` start at the next node,
// each after the subtree of the one before; `descendants` counts the nodes
// of its whole subtree below it, which ends that many nodes later. For the
// indefinite form `length` counts the contents up to, not including, the
// end-of-contents octets.
struct TlvNode {
  uint32_t offset = 0;
  uint32_t tag = 0;
  uint32_t header_length = 0;
  uint32_t length = 0;
  uint32_t children = 0;
  uint32_t descendants = 0;
  uint8_t tag_class = 0;  // the two class bits of the identifier octet
  bool constructed = false;
  bool indefinite = false;
};

// Why a structure cannot be read, and at which input offset.
struct TlvFault {
  std::string message;
  size_t offset = 0;

  // "{message} (at offset {offset})", the text it is thrown with.
  std::string display() const { return message + " (at offset " + std::to_string(offset) + ")"; }
};

// kMaxTlvInput keeps every offset and length a 32-bit number, the width the
// nodes are handed to JavaScript in.
inline constexpr size_t kMaxTlvInput = 0xFFFFFFFF;

// Reads exactly one complete BER TLV covering all of `input` into `nodes`
// (cleared first, its capacity kept for the next call). Returns true on success; false with `fault` set when
// the input is empty, truncated, has a length past its end or past its parent, trailing octets, an indefinite
// length on a primitive, a missing end-of-contents, or nests deeper than kMaxDepth. Linear in the input and
// not recursive.
[[nodiscard]] bool parse_tlv_tree(std::span<const uint8_t> input, std::vector<TlvNode>& nodes,
                                  TlvFault& fault);

}  // namespace asn1
