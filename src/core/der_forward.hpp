// DER written front to back in one pass over a value: primitive TLVs go
// straight into a run of leaf octets as they are met, while the header of a
// constructed or tagged value, whose length is known only once it closes, is
// kept aside with the place it goes. assemble() then joins leaf octets and
// headers, copying each octet once. Example: open_constructed(), null(),
// close_constructed(frame, kConstructed, 16) assembles as 30 02 05 00.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/der_header.hpp"
#include "core/model.hpp"
#include "core/short_copy.hpp"
#include "core/universal_tags.hpp"

namespace asn1 {

// Where the DER leaves room for one of the kept byte strings, which the
// caller copies there: der[offset, offset + kept[kept].size()).
struct DerGap {
  size_t offset;
  uint32_t kept;
};

// The INTEGER contents of `value`, in `octets`: the same octets as the
// BigInt form of the same value, least significant first, until what is
// left only extends the sign.
inline std::span<const uint8_t> integer_contents(int64_t value, uint8_t (&octets)[sizeof(int64_t)]) {
  size_t size = 0;
  uint8_t octet;
  do {
    octet = static_cast<uint8_t>(value);
    octets[sizeof octets - ++size] = octet;
    value >>= 8;
  } while (value != ((octet & 0x80) ? -1 : 0));
  return std::span<const uint8_t>(octets).last(size);
}

// The OBJECT IDENTIFIER TLV of `arcs`; nothing when they name no identifier
// or one that would read back as another.
[[nodiscard]] std::optional<Bytes> object_identifier_tlv(std::span<const uint32_t> arcs);

class ForwardDer {
 public:
  // Where a value opened: the first header kept for it (when it has one of
  // its own), the leaf octets and the whole output written before it.
  struct Frame {
    size_t header;
    size_t leaf;
    size_t start;
  };

  // Empties the output for the next value; the storage is kept unless it
  // grew large.
  void clear();

  // The octets of the whole DER written so far.
  [[nodiscard]] size_t size() const { return leaf_size_ + extra_; }

  // A TLV of universal class; a short one (contents below 128 octets, most
  // of a value's) claimed and filled at once.
  void tlv(uint32_t tag, std::span<const uint8_t> contents) {
    const size_t n = contents.size();
    if (n < 0x80 && tag <= 30) {
      uint8_t* out = claim(n + 2);
      out[0] = static_cast<uint8_t>(tag);
      out[1] = static_cast<uint8_t>(n);
      if (n != 0) copy_short<16>(out + 2, contents.data(), n);
      return;
    }
    long_tlv(tag, contents);
  }
  void text(uint32_t tag, std::string_view text) {
    tlv(tag, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  // Octets as they are, with no header of their own.
  void raw(std::span<const uint8_t> octets) {
    if (!octets.empty()) copy_short<16>(claim(octets.size()), octets.data(), octets.size());
  }
  // A BIT STRING; the count is written as given.
  void bit_string(uint8_t unused_bits, std::span<const uint8_t> bits) {
    const size_t n = bits.size() + 1;
    const size_t header = der_header_size(kTagBitString, n);
    uint8_t* out = claim(header + n);
    write_der_header(out, DerIdentifier::kUniversal, kTagBitString, n);
    out[header] = unused_bits;
    if (!bits.empty()) std::memcpy(out + header + 1, bits.data(), bits.size());
  }
  // An OCTET STRING or BIT STRING whose `size` octets of contents (after
  // the unused-bits octet of a BIT STRING) are left as a gap for the kept
  // byte string `kept`.
  void octet_string_gap(size_t size, uint32_t kept) {
    const size_t header = der_header_size(kTagOctetString, size);
    write_der_header(claim(header), DerIdentifier::kUniversal, kTagOctetString, size);
    gap(size, kept);
  }
  void bit_string_gap(uint8_t unused_bits, size_t size, uint32_t kept) {
    const size_t header = der_header_size(kTagBitString, size + 1);
    uint8_t* out = claim(header + 1);
    write_der_header(out, DerIdentifier::kUniversal, kTagBitString, size + 1);
    out[header] = unused_bits;
    gap(size, kept);
  }
  // SET { SEQUENCE { name, TLV of `tag` and `text` } }, the name an
  // identifier's TLV as it is: claimed and filled at once when every length
  // is short.
  void attribute(std::span<const uint8_t> name, uint32_t tag, std::string_view text) {
    const size_t length = name.size() + 2 + text.size();  // with a short header
    if (length + 2 >= 0x80 || tag > 30) {
      const Frame set = open_constructed();
      const Frame sequence = open_constructed();
      raw(name);
      this->text(tag, text);
      close_constructed(sequence, DerIdentifier::kConstructed, kTagSequence);
      close_constructed(set, DerIdentifier::kConstructed, kTagSet);
      return;
    }
    uint8_t* out = claim(length + 4);
    out[0] = static_cast<uint8_t>(DerIdentifier::kConstructed | kTagSet);
    out[1] = static_cast<uint8_t>(length + 2);
    out[2] = static_cast<uint8_t>(DerIdentifier::kConstructed | kTagSequence);
    out[3] = static_cast<uint8_t>(length);
    if (!name.empty()) copy_short<16>(out + 4, name.data(), name.size());
    out += 4 + name.size();
    out[0] = static_cast<uint8_t>(tag);
    out[1] = static_cast<uint8_t>(text.size());
    if (!text.empty()) copy_short<16>(out + 2, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  // Where a value opens that has no header of its own until it closes (an
  // implicit tag's).
  [[nodiscard]] Frame open() const { return {header_count_, leaf_size_, size()}; }
  // The same for a value that has: its header is kept, to be filled when it
  // closes.
  [[nodiscard]] Frame open_constructed() {
    const Frame frame = open();
    Header& header = add_header();
    header.at = leaf_size_;
    header.skip = 0;
    return frame;
  }
  // Fills the header of what was written since `frame` opened.
  void close_constructed(const Frame& frame, uint8_t class_and_form, uint32_t tag) {
    extra_ += fill_header(headers_[frame.header], class_and_form, tag, size() - frame.start);
  }
  // An implicit context tag, a primitive header, in place of the header of
  // what was written since `frame` opened (its one value), even when that
  // was constructed; false when nothing was written.
  [[nodiscard]] bool close_implicit(const Frame& frame, uint32_t tag);

  // The DER whole, gaps left unwritten, valid until the next clear(); the
  // gaps, in order, are appended to `gaps`.
  [[nodiscard]] std::span<const uint8_t> assemble(std::vector<DerGap>& gaps);

 private:
  // A header that goes before the leaf octet at `at`, in place of the
  // `skip` octets there (an implicit tag's inner header).
  struct Header {
    size_t at;
    size_t skip;
    size_t length;  // of the contents
    uint8_t size;   // of the header
    // The header's octets, then room that assemble() copies with them so
    // that it copies a fixed size.
    uint8_t octets[16];
  };
  struct LeafGap {
    size_t at;  // leaf octet before which it goes
    size_t size;
    uint32_t kept;
  };

  // Fills `header` for contents of `length` octets: its size.
  static size_t fill_header(Header& header, uint8_t class_and_form, uint32_t tag, size_t length) {
    header.length = length;
    const size_t size = der_header_size(tag, length);
    header.size = static_cast<uint8_t>(size);
    write_der_header(header.octets, class_and_form, tag, length);
    return size;
  }
  void gap(size_t size, uint32_t kept) {
    gaps_.push_back({leaf_size_, size, kept});
    extra_ += size;
  }
  // n leaf octets, at the end of those written.
  uint8_t* claim(size_t n) {
    if (leaf_capacity_ - leaf_size_ < n) grow(n);
    uint8_t* out = leaf_.get() + leaf_size_;
    leaf_size_ += n;
    return out;
  }
  void grow(size_t n);
  // tlv() of a long one, or of a high tag.
  void long_tlv(uint32_t tag, std::span<const uint8_t> contents);
  // A header after those kept, its fields unset.
  Header& add_header() {
    if (header_count_ == header_capacity_) grow_headers();
    return headers_[header_count_++];
  }
  void grow_headers();

  // Octets past the end of the leaf octets' and the output's room, which
  // assemble() may copy from and into.
  static constexpr size_t kSlack = 32;
  std::unique_ptr<uint8_t[]> leaf_;  // leaf octets: leaf_[0, leaf_size_)
  size_t leaf_size_ = 0, leaf_capacity_ = 0;
  // Octets of the output not among the leaf octets: headers less what they
  // skip, and gaps.
  size_t extra_ = 0;
  std::unique_ptr<Header[]> headers_;  // in the order they go: headers_[0, header_count_)
  size_t header_count_ = 0, header_capacity_ = 0;
  std::vector<LeafGap> gaps_;  // in the order they go
  std::unique_ptr<uint8_t[]> out_;
  size_t out_capacity_ = 0;
};

}  // namespace asn1
