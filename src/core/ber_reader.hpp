// A non-owning BER reader over a byte span that only shrinks: identifier and
// length octets, indefinite lengths, child readers and segmented strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/limits.hpp"
#include "core/model.hpp"
#include "core/result.hpp"
#include "core/universal_tags.hpp"

namespace asn1 {

using ByteView = std::span<const uint8_t>;

// The two class bits of an identifier octet, as encoded.
enum class BerClass : uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

struct BerTag {
  BerClass tag_class = BerClass::Universal;
  uint32_t number = 0;

  bool operator==(const BerTag&) const = default;
};

constexpr BerTag universal(uint32_t number) { return {BerClass::Universal, number}; }
constexpr BerTag context(uint32_t number) { return {BerClass::Context, number}; }

// One delimited TLV. `whole` spans identifier to the last octet (the
// end-of-contents octets included); `contents` excludes them.
struct Tlv {
  BerTag tag;
  bool constructed = false;
  bool indefinite = false;
  ByteView whole;
  ByteView contents;

  size_t header_size() const { return static_cast<size_t>(contents.data() - whole.data()); }
};

// Delimits the commonest TLVs, one identifier octet and a definite length
// of up to two octets that fits, into `out`, as parse_tlv would; false,
// for any other header (which parse_tlv then reads).
inline bool delimit_common(ByteView input, Tlv& out) {
  // The octets are read into locals first: for all the compiler knows, a
  // store into `out` may change them, and it would read each again.
  const size_t size = input.size();
  if (size < 2) return false;
  const uint8_t id = input[0];
  if ((id & 0x1F) == 0x1F) return false;
  size_t header = 2;
  size_t length = input[1];
  if (length >= 0x80) {
    if (length == 0x81 && size >= 3) {
      length = input[2];
      header = 3;
    } else if (length == 0x82 && size >= 4) {
      length = size_t{input[2]} << 8 | input[3];
      header = 4;
    } else {
      return false;
    }
  }
  if (length > size - header) return false;
  const uint8_t* const at = input.data();
  out.tag = BerTag{static_cast<BerClass>(id >> 6), static_cast<uint32_t>(id & 0x1F)};
  out.constructed = (id & 0x20) != 0;
  out.indefinite = false;
  out.whole = ByteView(at, header + length);
  out.contents = ByteView(at + header, length);
  return true;
}

// Reads TLVs from the front of a span. A failed read leaves the position
// where it was; a successful one moves past exactly one whole TLV.
//
//   BerReader r(bytes);              // 30 03 02 01 05
//   auto seq = r.read_tagged(universal(16));
//   BerReader inner(seq->contents);  // 02 01 05
class BerReader {
 public:
  explicit BerReader(ByteView input) : rest_(input) {}

  bool empty() const { return rest_.empty(); }
  ByteView rest() const { return rest_; }

  // The next TLV of any tag; MalformedData when it is not well formed or
  // runs past the input.
  [[nodiscard]] Result<Tlv> read_any();
  // The next TLV when its class and number are `expected`; MalformedData
  // (position unchanged) otherwise.
  [[nodiscard]] Result<Tlv> read_tagged(BerTag expected);
  // The next TLV into `out`, of any tag or of tag `*expected`; false, the
  // position unchanged, where read_any or read_tagged fails. Inline for the
  // commonest headers.
  [[nodiscard]] bool next(Tlv& out, const BerTag* expected = nullptr) {
    if (delimit_common(rest_, out)) {
      if (expected && out.tag != *expected) return false;
    } else if (!next_long(out, expected)) {
      return false;
    }
    rest_ = rest_.subspan(out.whole.size());
    return true;
  }

 private:
  [[nodiscard]] bool next_long(Tlv& out, const BerTag* expected) const;

  ByteView rest_;
};

// Delimits the TLV at the start of `input` without consuming anything.
[[nodiscard]] Result<Tlv> parse_tlv(ByteView input);
// True when the TLV at the start of `input` cannot be delimited only because
// its indefinite lengths nest deeper than kMaxDepth.
bool nesting_too_deep(ByteView input);

// Calls visit(contents) for a primitive TLV, or for each primitive segment of
// a constructed one, in order; segments carry `segment_tag` and may nest up to
// kMaxDepth. Fails with MalformedData or with the visitor's failure.
template <typename Visit>
[[nodiscard]] Result<void> visit_segments(const Tlv& tlv, uint32_t segment_tag, Visit& visit,
                                          size_t depth = 0) {
  if (!tlv.constructed) return visit(tlv.contents);
  if (depth >= kMaxDepth) return ErrorKind::MalformedData;
  BerReader segments(tlv.contents);
  while (!segments.empty()) {
    auto segment = segments.read_tagged(universal(segment_tag));
    if (!segment) return std::move(segment).failure();
    ASN1_TRY(visit_segments(*segment, segment_tag, visit, depth + 1));
  }
  return {};
}

// Appends a string-like TLV's contents to `out` (a byte vector or a
// std::string): primitive, or the OCTET STRING segments of a constructed one.
template <typename Out>
[[nodiscard]] Result<void> append_string_contents(const Tlv& tlv, Out& out) {
  auto append = [&out](ByteView part) -> Result<void> {
    out.insert(out.end(), part.begin(), part.end());
    return {};
  };
  return visit_segments(tlv, kTagOctetString, append);
}

// A primitive TLV's contents without a copy; MalformedData when constructed.
[[nodiscard]] Result<ByteView> primitive_contents(const Tlv& tlv);

}  // namespace asn1
