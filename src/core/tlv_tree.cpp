// The structure parser: an explicit stack of open constructed TLVs instead of
// recursion, every read checked against the end of the enclosing TLV.
#include "core/tlv_tree.hpp"

#include <limits>

#include "core/limits.hpp"

namespace asn1 {
namespace {

// An open constructed TLV: its node, and where its contents must end (the
// definite end, or the nearest enclosing limit for the indefinite form).
struct Open {
  size_t node;
  size_t limit;
  size_t contents_start;
  bool indefinite;
};

// "1 octet", "2 octets".
std::string octets(size_t count) { return std::to_string(count) + (count == 1 ? " octet" : " octets"); }

class TreeParser {
 public:
  TreeParser(std::span<const uint8_t> input, std::vector<TlvNode>& nodes, TlvFault& fault)
      : input_(input), nodes_(nodes), fault_(fault) {}

  bool run() {
    nodes_.clear();
    if (input_.empty()) return fail("empty input", 0);
    if (input_.size() > kMaxTlvInput) return fail("input longer than 4294967295 octets", 0);
    if (!read_node(input_.size())) return false;
    while (!open_.empty()) {
      const Open& top = open_.back();
      if (top.indefinite) {
        if (at_end_of_contents(top.limit)) {
          close(pos_ - top.contents_start);
          pos_ += 2;
          continue;
        }
        if (pos_ >= top.limit)
          return fail("the indefinite-length TLV at offset " + std::to_string(nodes_[top.node].offset) +
                          " ends without end-of-contents octets",
                      pos_);
      } else if (pos_ == top.limit) {
        close(nodes_[top.node].length);
        continue;
      }
      if (!read_node(top.limit)) return false;
    }
    if (pos_ != input_.size()) return fail(octets(input_.size() - pos_) + " after the end of the TLV", pos_);
    return true;
  }

 private:
  bool fail(std::string message, size_t offset) {
    fault_.message = std::move(message);
    fault_.offset = offset;
    return false;
  }

  // "of the input" or "of the enclosing TLV at offset N", for a read bounded by `limit`.
  std::string where(size_t limit) const {
    if (limit == input_.size()) return "the input";
    return "the enclosing TLV at offset " + std::to_string(nodes_[open_.back().node].offset);
  }

  bool at_end_of_contents(size_t limit) const {
    return limit - pos_ >= 2 && input_[pos_] == 0 && input_[pos_ + 1] == 0;
  }

  void close(size_t length) {
    TlvNode& node = nodes_[open_.back().node];
    node.length = static_cast<uint32_t>(length);
    node.descendants = static_cast<uint32_t>(nodes_.size() - 1 - open_.back().node);
    open_.pop_back();
  }

  // Reads the identifier and length octets at pos_, which lies before `limit`,
  // appends the node and moves past a primitive TLV or into a constructed one.
  bool read_node(size_t limit) {
    const size_t start = pos_;
    if (open_.size() > kMaxDepth)
      return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels", start);
    size_t at = start;
    const uint8_t id = input_[at++];
    TlvNode node;
    node.offset = static_cast<uint32_t>(start);
    node.tag_class = id >> 6;
    node.constructed = (id & 0x20) != 0;
    uint64_t number = id & 0x1F;
    if (number == 0x1F) {
      // High-tag-number form: seven bits per octet, bit 8 set on all but the last.
      number = 0;
      uint8_t octet = 0;
      do {
        if (at >= limit)
          return fail("truncated identifier octets: they run past the end of " + where(limit), start);
        octet = input_[at++];
        number = (number << 7) | (octet & 0x7F);
        if (number > std::numeric_limits<uint32_t>::max()) return fail("tag number above 4294967295", start);
      } while (octet & 0x80);
    }
    node.tag = static_cast<uint32_t>(number);

    if (at >= limit) return fail("truncated length octets: they run past the end of " + where(limit), start);
    const uint8_t first = input_[at++];
    uint64_t length = first;
    if (first == 0x80) {
      if (!node.constructed) return fail("indefinite length on a primitive TLV", start);
      node.indefinite = true;
      length = 0;
    } else if (first == 0xFF) {
      return fail("reserved length octet 0xff", start);
    } else if (first & 0x80) {
      const size_t count = first & 0x7F;
      if (count > limit - at)
        return fail("truncated length octets: they run past the end of " + where(limit), start);
      length = 0;
      for (size_t i = 0; i < count; ++i) {
        // Leading zero octets are allowed; a length past 32 bits cannot fit any input.
        length = (length << 8) | input_[at++];
        if (length > kMaxTlvInput) return fail("length runs past the end of " + where(limit), start);
      }
    }
    node.header_length = static_cast<uint32_t>(at - start);
    if (!node.indefinite && length > limit - at)
      return fail("length " + std::to_string(length) + " runs past the end of " + where(limit) + " (" +
                      octets(limit - at) + " after the header)",
                  start);
    node.length = static_cast<uint32_t>(length);
    nodes_.push_back(node);
    pos_ = at;
    if (!node.constructed) {
      pos_ += length;
    } else {
      const size_t end = node.indefinite ? limit : at + length;
      open_.push_back({nodes_.size() - 1, end, at, node.indefinite});
    }
    return true;
  }

  std::span<const uint8_t> input_;
  std::vector<TlvNode>& nodes_;
  TlvFault& fault_;
  std::vector<Open> open_;
  size_t pos_ = 0;
};

}  // namespace

bool parse_tlv_tree(std::span<const uint8_t> input, std::vector<TlvNode>& nodes, TlvFault& fault) {
  return TreeParser(input, nodes, fault).run();
}

}  // namespace asn1
