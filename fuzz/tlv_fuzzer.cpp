// libFuzzer target over the structure parser. A tree it accepts covers the
// input exactly: the nodes rebuild it octet for octet from their headers,
// primitive contents and end-of-contents octets, each child starting where
// the one before it ended. Where the value decoder's TLV reader can follow
// the nesting, it delimits every node the same way, within its parent. The
// words handed to JavaScript say the same of every node, in the scratch
// when they fit and in room of their own when not.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bridge/tlv_words.hpp"
#include "core/ber_reader.hpp"
#include "core/limits.hpp"
#include "core/tlv_tree.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using asn1::fuzz::check;

struct Rebuilder {
  std::span<const uint8_t> input;
  const std::vector<asn1::TlvNode>& nodes;
  std::vector<uint8_t> out;
  size_t max_depth = 0;

  void append(size_t from, size_t count) {
    check(from <= input.size() && count <= input.size() - from);
    out.insert(out.end(), input.begin() + from, input.begin() + from + count);
  }

  // Rebuilds node i and its subtree; returns the index after the subtree.
  size_t rebuild(size_t i, size_t depth) {
    check(i < nodes.size());
    const asn1::TlvNode& node = nodes[i];
    max_depth = std::max(max_depth, depth);
    check(node.offset == out.size());  // Each node starts where the previous one ended.
    check(node.header_length >= 2);
    check(!node.indefinite || node.constructed);
    check(node.tag_class < 4);
    append(node.offset, node.header_length);
    const size_t contents_end = out.size() + node.length;
    const size_t subtree_end = i + 1 + node.descendants;
    check(subtree_end <= nodes.size());
    if (!node.constructed) {
      check(node.descendants == 0 && node.children == 0);
      append(out.size(), node.length);
    } else {
      size_t child = i + 1;
      size_t children = 0;
      for (; child < subtree_end; ++children) child = rebuild(child, depth + 1);
      check(child == subtree_end && children == node.children);
    }
    check(out.size() == contents_end);
    if (node.indefinite) {
      check(contents_end + 2 <= input.size() && input[contents_end] == 0 && input[contents_end + 1] == 0);
      out.insert(out.end(), {0, 0});
    }
    return subtree_end;
  }
};

// The value decoder's reader, given node i and what follows it up to the end
// of its parent's contents, delimits exactly the node.
void check_reader_agrees(std::span<const uint8_t> input, const std::vector<asn1::TlvNode>& nodes, size_t i,
                         size_t parent_end) {
  const asn1::TlvNode& node = nodes[i];
  auto tlv = asn1::parse_tlv(input.subspan(node.offset, parent_end - node.offset));
  check(tlv.ok());
  check(tlv->whole.size() == node.header_length + node.length + (node.indefinite ? 2 : 0));
  check(tlv->header_size() == node.header_length && tlv->contents.size() == node.length);
  check(tlv->tag.number == node.tag && static_cast<uint8_t>(tlv->tag.tag_class) == node.tag_class);
  check(tlv->constructed == node.constructed && tlv->indefinite == node.indefinite);
  const size_t contents_end = node.offset + node.header_length + node.length;
  for (size_t child = i + 1; child <= i + node.descendants; child += 1 + nodes[child].descendants)
    check_reader_agrees(input, nodes, child, contents_end);
}

// The words parseWords hands JavaScript: in the scratch exactly when they
// fit (the scratch here has room for every node, or one node fewer for input
// of odd size), else in room of their own of exactly their size. They say
// the same of every node as the node itself. Input the parser refuses gives
// no words and the same fault.
void check_words(std::span<const uint8_t> input, bool parsed, const std::vector<asn1::TlvNode>& nodes,
                 const asn1::TlvFault& fault) {
  using asn1::bridge::TlvFlag;
  using asn1::bridge::TlvWord;
  constexpr size_t kPerNode = asn1::bridge::kTlvWordsPerNode;
  const size_t scratch_nodes = nodes.size() - (parsed && input.size() % 2 ? 1 : 0);
  std::vector<uint32_t> scratch(scratch_nodes * kPerNode), own;
  const auto own_room = [&](size_t count) -> asn1::Result<std::span<uint32_t>> {
    check(own.empty() && count == nodes.size() * kPerNode);
    own.resize(count);
    return std::span(own);
  };
  asn1::TlvFault handed_fault;
  auto written = asn1::bridge::parse_tlv_words(input, scratch, own_room, handed_fault);
  check(written.ok() && written->has_value() == parsed);
  if (!parsed) {
    check(handed_fault.message == fault.message && handed_fault.offset == fault.offset);
    const std::string suffix = " (at offset " + std::to_string(fault.offset) + ")";
    check(fault.display() == fault.message + suffix);
    return;
  }
  check((*written)->nodes == nodes.size() && (*written)->in_scratch == (scratch_nodes == nodes.size()));
  const std::vector<uint32_t>& words = (*written)->in_scratch ? scratch : own;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const asn1::TlvNode& node = nodes[i];
    const auto word = [&](TlvWord at) { return words[i * kPerNode + static_cast<size_t>(at)]; };
    const uint32_t flags = word(TlvWord::Flags);
    check((flags & static_cast<uint32_t>(TlvFlag::ClassMask)) == node.tag_class);
    check(((flags & static_cast<uint32_t>(TlvFlag::Constructed)) != 0) == node.constructed);
    check(((flags & static_cast<uint32_t>(TlvFlag::Indefinite)) != 0) == node.indefinite);
    check(word(TlvWord::Tag) == node.tag && word(TlvWord::Offset) == node.offset);
    check(word(TlvWord::HeaderLength) == node.header_length && word(TlvWord::Length) == node.length);
    check(word(TlvWord::Children) == node.children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  std::vector<asn1::TlvNode> nodes;
  asn1::TlvFault fault;
  const bool parsed = asn1::parse_tlv_tree(input, nodes, fault);
  check_words(input, parsed, nodes, fault);
  if (!parsed) {
    check(!fault.message.empty() && fault.offset <= size);
    return 0;
  }
  Rebuilder rebuilder{input, nodes, {}};
  check(rebuilder.rebuild(0, 0) == nodes.size());
  check(rebuilder.out.size() == size && std::equal(rebuilder.out.begin(), rebuilder.out.end(), data));
  check(rebuilder.max_depth <= asn1::kMaxDepth);
  // The reader bounds indefinite nesting one level tighter.
  if (rebuilder.max_depth < asn1::kMaxDepth) check_reader_agrees(input, nodes, 0, size);
  return 0;
}
