// The format in which the structure view reaches JavaScript: a fixed number
// of 32-bit words per node, in preorder, that tlv_nodes.js turns into node
// objects. The build writes these numbers into the script wherever it names
// them (TlvWord.Tag, TlvFlag.Constructed), so the two sides cannot drift.
#pragma once

#include <cstdint>
#include <span>

#include "core/tlv_tree.hpp"

namespace asn1::bridge {

// The words of one node, by position; Count is how many there are.
enum class TlvWord : uint8_t {
  Flags,         // the class bits and the TlvFlag bits
  Tag,           // tag number
  Offset,        // of the identifier octet in the input
  HeaderLength,  // identifier and length octets
  Length,        // contents octets, end-of-contents octets excluded
  Children,      // number of children; the first follows at once, each after its own subtree
  Count,
};

// Bits of the Flags word above the two class bits.
enum class TlvFlag : uint8_t {
  ClassMask = 3,
  Constructed = 4,
  Indefinite = 8,
};

inline constexpr size_t kTlvWordsPerNode = static_cast<size_t>(TlvWord::Count);

// Writes the words of `nodes` into the start of `out`; returns false, writing
// nothing, when `out` holds fewer than kTlvWordsPerNode words per node.
[[nodiscard]] bool write_tlv_words(std::span<const TlvNode> nodes, std::span<uint32_t> out);

}  // namespace asn1::bridge
