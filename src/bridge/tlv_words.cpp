/*
 * Lends the thread's node vector to a parse and flattens parsed nodes into 32-bit words. The
 * vector keeps its capacity between parses, up to a limit.
 */
#include "bridge/tlv_words.hpp"

namespace asn1::bridge {
namespace {

constexpr size_t kKeptNodes = 1 << 16;

thread_local std::vector<TlvNode> thread_nodes;

}  // namespace

ThreadTlvNodes::ThreadTlvNodes() : nodes_(thread_nodes) {}

ThreadTlvNodes::~ThreadTlvNodes() {
  // Clearing would keep the memory; swapping with an empty vector frees it.
  if (nodes_.capacity() > kKeptNodes) std::vector<TlvNode>().swap(nodes_);
}

bool write_tlv_words(std::span<const TlvNode> nodes, std::span<uint32_t> out) {
  // Dividing the room cannot overflow, as multiplying the node count could. At 6 words per node,
  // 13 words hold 2 nodes.
  if (out.size() / kTlvWordsPerNode < nodes.size()) return false;
  uint32_t* words = out.data();
  for (const TlvNode& node : nodes) {
    // A constructed node of class 2 gives 2 + 4 = 6, or 14 when it is indefinite too.
    words[static_cast<size_t>(TlvWord::Flags)] =
        node.tag_class | (node.constructed ? static_cast<uint32_t>(TlvFlag::Constructed) : 0u) |
        (node.indefinite ? static_cast<uint32_t>(TlvFlag::Indefinite) : 0u);
    words[static_cast<size_t>(TlvWord::Tag)] = node.tag;
    words[static_cast<size_t>(TlvWord::Offset)] = node.offset;
    words[static_cast<size_t>(TlvWord::HeaderLength)] = node.header_length;
    words[static_cast<size_t>(TlvWord::Length)] = node.length;
    words[static_cast<size_t>(TlvWord::Children)] = node.children;
    words += kTlvWordsPerNode;
  }
  return true;
}

}  // namespace asn1::bridge
