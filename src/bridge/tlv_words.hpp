// The format in which the structure view reaches JavaScript: a fixed number
// of 32-bit words per node, in preorder, that tlv_nodes.js turns into node
// objects. The build writes these numbers into the script wherever it names
// them (TlvWord.Tag, TlvFlag.Constructed), so the two sides cannot drift.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.hpp"
#include "core/result.hpp"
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

// The nodes of the structure parser on this thread, lent to one parse at a
// time: each environment runs on one thread, and no JavaScript runs between
// a parse and the writing of its words. The nodes are kept for the next
// parse unless they grew past what a large certificate chain needs.
class ThreadTlvNodes {
 public:
  ThreadTlvNodes();
  ~ThreadTlvNodes();
  ThreadTlvNodes(const ThreadTlvNodes&) = delete;
  ThreadTlvNodes& operator=(const ThreadTlvNodes&) = delete;
  std::vector<TlvNode>& get() { return nodes_; }

 private:
  std::vector<TlvNode>& nodes_;
};

// Where the words of one parse went.
struct TlvWordsWritten {
  size_t nodes = 0;
  bool in_scratch = false;  // else in the room of their own
};

// Parses `bytes` and writes the words of its nodes into the start of
// `scratch` when they fit, else into the room `own_room(word_count)` gives
// (a Result<std::span<uint32_t>> of exactly that many words). Nothing, with
// `fault` set, for input the parser refuses.
template <typename OwnRoom>
[[nodiscard]] Result<std::optional<TlvWordsWritten>> parse_tlv_words(std::span<const uint8_t> bytes,
                                                                     std::span<uint32_t> scratch,
                                                                     OwnRoom&& own_room, TlvFault& fault) {
  ThreadTlvNodes lent;
  const std::vector<TlvNode>& nodes = lent.get();
  if (!parse_tlv_tree(bytes, lent.get(), fault)) return std::optional<TlvWordsWritten>();
  if (write_tlv_words(nodes, scratch)) return std::optional(TlvWordsWritten{nodes.size(), true});
  ASN1_TRY_ASSIGN(const std::span<uint32_t> room, own_room(nodes.size() * kTlvWordsPerNode));
  if (!write_tlv_words(nodes, room))
    return HostError{status::kGenericFailure, "parseTLV: the words do not fit their own buffer"};
  return std::optional(TlvWordsWritten{nodes.size(), false});
}

}  // namespace asn1::bridge
