// The structure parser: one loop over the input with an explicit stack of
// open constructed TLVs instead of recursion, every read checked against the
// end of the enclosing TLV. A fault is noted as numbers and put into words
// only once the loop has stopped, so the loop itself builds no text.
#include "core/tlv_tree.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "core/limits.hpp"

namespace asn1 {
namespace {

// "1 octet", "2 octets".
std::string octets(size_t count) { return std::to_string(count) + (count == 1 ? " octet" : " octets"); }

enum class Fault : uint8_t {
  Empty,
  TooLong,
  TruncatedIdentifier,
  TagTooLarge,
  TruncatedLength,
  ReservedLength,
  LengthTooLarge,
  LengthPastEnd,
  IndefinitePrimitive,
  MissingEndOfContents,
  Trailing,
  TooDeep,
};

// No TLV owns the end of the input.
constexpr size_t kInputEnd = std::numeric_limits<size_t>::max();

// An open constructed TLV: its node, where its contents must end (its
// definite end, or for the indefinite form the nearest enclosing one), and
// the offset of the TLV whose end that is.
struct Open {
  size_t node;
  size_t limit;
  size_t limit_owner;  // kInputEnd for the end of the input
  size_t contents_start;
  uint32_t children;
  bool indefinite;
};

class TreeParser {
 public:
  TreeParser(std::span<const uint8_t> input, std::vector<TlvNode>& nodes) : input_(input), nodes_(nodes) {}

  bool run() {
    nodes_.clear();
    if (input_.empty()) return fail(Fault::Empty, 0);
    if (input_.size() > kMaxTlvInput) return fail(Fault::TooLong, 0);
    const uint8_t* const in = input_.data();
    size_t limit = input_.size();
    size_t limit_owner = kInputEnd;
    for (;;) {
      if (!read_node(in, limit, limit_owner)) return false;
      // Close every TLV whose contents end here.
      while (depth_ > 0) {
        Open& top = open_[depth_ - 1];
        if (top.indefinite) {
          if (top.limit - pos_ >= 2 && in[pos_] == 0 && in[pos_ + 1] == 0) {
            close(pos_ - top.contents_start);
            pos_ += 2;
            continue;
          }
          if (pos_ >= top.limit) return fail(Fault::MissingEndOfContents, pos_, nodes_[top.node].offset);
        } else if (pos_ == top.limit) {
          close(nodes_[top.node].length);
          continue;
        }
        break;
      }
      if (depth_ == 0) break;
      limit = open_[depth_ - 1].limit;
      limit_owner = open_[depth_ - 1].limit_owner;
    }
    if (pos_ != input_.size()) return fail(Fault::Trailing, pos_, input_.size() - pos_);
    return true;
  }

  // The fault in words; only meaningful after run() returned false.
  TlvFault fault() const {
    // "of the input" or "of the enclosing TLV at offset N".
    const std::string where = fault_owner_ == kInputEnd
                                  ? std::string("the input")
                                  : "the enclosing TLV at offset " + std::to_string(fault_owner_);
    std::string message;
    switch (fault_) {
      case Fault::Empty:
        message = "empty input";
        break;
      case Fault::TooLong:
        message = "input longer than 4294967295 octets";
        break;
      case Fault::TruncatedIdentifier:
        message = "truncated identifier octets: they run past the end of " + where;
        break;
      case Fault::TagTooLarge:
        message = "tag number above 4294967295";
        break;
      case Fault::TruncatedLength:
        message = "truncated length octets: they run past the end of " + where;
        break;
      case Fault::ReservedLength:
        message = "reserved length octet 0xff";
        break;
      case Fault::LengthTooLarge:
        message = "length runs past the end of " + where;
        break;
      case Fault::LengthPastEnd:
        message = "length " + std::to_string(fault_a_) + " runs past the end of " + where + " (" +
                  octets(fault_b_) + " after the header)";
        break;
      case Fault::IndefinitePrimitive:
        message = "indefinite length on a primitive TLV";
        break;
      case Fault::MissingEndOfContents:
        message = "the indefinite-length TLV at offset " + std::to_string(fault_a_) +
                  " ends without end-of-contents octets";
        break;
      case Fault::Trailing:
        message = octets(fault_a_) + " after the end of the TLV";
        break;
      case Fault::TooDeep:
        message = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
        break;
    }
    return {std::move(message), fault_offset_};
  }

 private:
  bool fail(Fault fault, size_t offset, uint64_t a = 0, uint64_t b = 0, size_t owner = kInputEnd) {
    fault_ = fault;
    fault_offset_ = offset;
    fault_a_ = a;
    fault_b_ = b;
    fault_owner_ = owner;
    return false;
  }

  void close(size_t length) {
    const Open& top = open_[--depth_];
    TlvNode& node = nodes_[top.node];
    node.length = static_cast<uint32_t>(length);
    node.children = top.children;
    node.descendants = static_cast<uint32_t>(nodes_.size() - 1 - top.node);
  }

  // Reads the identifier and length octets at pos_, which lies before
  // `limit`, appends the node and moves past a primitive TLV or into a
  // constructed one.
  bool read_node(const uint8_t* in, size_t limit, size_t owner) {
    const size_t start = pos_;
    if (depth_ > kMaxDepth) return fail(Fault::TooDeep, start);
    size_t at = start;
    const uint8_t id = in[at++];
    uint64_t number = id & 0x1F;
    if (number == 0x1F) {
      // High-tag-number form: seven bits per octet, bit 8 set on all but the last.
      number = 0;
      uint8_t octet = 0;
      do {
        if (at >= limit) return fail(Fault::TruncatedIdentifier, start, 0, 0, owner);
        octet = in[at++];
        number = (number << 7) | (octet & 0x7F);
        if (number > std::numeric_limits<uint32_t>::max()) return fail(Fault::TagTooLarge, start);
      } while (octet & 0x80);
    }
    if (at >= limit) return fail(Fault::TruncatedLength, start, 0, 0, owner);
    const bool constructed = (id & 0x20) != 0;
    const uint8_t first = in[at++];
    uint64_t length = first;
    bool indefinite = false;
    if (first & 0x80) {
      if (first == 0x80) {
        if (!constructed) return fail(Fault::IndefinitePrimitive, start);
        indefinite = true;
        length = 0;
      } else if (first == 0xFF) {
        return fail(Fault::ReservedLength, start);
      } else {
        const size_t count = first & 0x7F;
        if (count > limit - at) return fail(Fault::TruncatedLength, start, 0, 0, owner);
        length = 0;
        for (size_t i = 0; i < count; ++i) {
          // Leading zero octets are allowed; a length past 32 bits cannot fit any input.
          length = (length << 8) | in[at++];
          if (length > kMaxTlvInput) return fail(Fault::LengthTooLarge, start, 0, 0, owner);
        }
      }
    }
    if (!indefinite && length > limit - at)
      return fail(Fault::LengthPastEnd, start, length, limit - at, owner);
    if (depth_ > 0) ++open_[depth_ - 1].children;
    const size_t index = nodes_.size();
    nodes_.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(number),
                      static_cast<uint32_t>(at - start), static_cast<uint32_t>(length), 0, 0,
                      static_cast<uint8_t>(id >> 6), constructed, indefinite});
    pos_ = at;
    if (!constructed) {
      pos_ += length;
    } else if (indefinite) {
      open_[depth_++] = {index, limit, owner, at, 0, true};
    } else {
      open_[depth_++] = {index, at + length, start, at, 0, false};
    }
    return true;
  }

  std::span<const uint8_t> input_;
  std::vector<TlvNode>& nodes_;
  // The bound on nesting bounds the stack: the root and kMaxDepth levels below it.
  std::array<Open, kMaxDepth + 1> open_;
  size_t depth_ = 0;
  size_t pos_ = 0;
  Fault fault_ = Fault::Empty;
  size_t fault_offset_ = 0;
  uint64_t fault_a_ = 0;
  uint64_t fault_b_ = 0;
  size_t fault_owner_ = kInputEnd;
};

}  // namespace

bool parse_tlv_tree(std::span<const uint8_t> input, std::vector<TlvNode>& nodes, TlvFault& fault) {
  TreeParser parser(input, nodes);
  if (parser.run()) return true;
  fault = parser.fault();
  return false;
}

}  // namespace asn1
