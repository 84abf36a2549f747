// A byte buffer filled back to front, so that each TLV header is written
// after its contents, when their length is known, and no contents are copied
// once per nesting level.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "core/byte_block.hpp"
#include "core/model.hpp"
#include "core/short_copy.hpp"

namespace asn1 {

// The number of identifier and minimal definite length octets of a TLV.
inline size_t der_header_size(uint32_t tag, size_t length) {
  const size_t tag_octets = tag > 30 ? (static_cast<size_t>(std::bit_width(tag)) + 6) / 7 : 0;
  const size_t length_octets = length >= 0x80 ? (static_cast<size_t>(std::bit_width(length)) + 7) / 8 : 0;
  return 2 + tag_octets + length_octets;
}

// Writes those octets front to back at `out`, which has room for
// der_header_size(tag, length) of them.
inline void write_der_header(uint8_t* out, uint8_t class_and_form, uint32_t tag, size_t length) {
  if (tag <= 30) {
    *out++ = static_cast<uint8_t>(class_and_form | tag);
  } else {
    *out++ = static_cast<uint8_t>(class_and_form | 0x1F);
    const size_t groups = (static_cast<size_t>(std::bit_width(tag)) + 6) / 7;
    for (size_t i = groups; i != 0; --i, tag >>= 7)
      out[i - 1] = static_cast<uint8_t>((i == groups ? 0 : 0x80) | (tag & 0x7F));
    out += groups;
  }
  if (length < 0x80) {
    *out = static_cast<uint8_t>(length);
    return;
  }
  const size_t octets = (static_cast<size_t>(std::bit_width(length)) + 7) / 8;
  *out = static_cast<uint8_t>(0x80 | octets);
  for (size_t i = octets; i != 0; --i, length >>= 8) out[i] = static_cast<uint8_t>(length);
}

// The size of the identifier and length octets at the front of `tlv`; the
// length they state is not compared with what follows. Nothing when `tlv`
// ends before the header does.
inline std::optional<size_t> read_der_header_size(std::span<const uint8_t> tlv) {
  const size_t written = tlv.size();
  size_t size = 0;
  if (size == written) return std::nullopt;
  if ((tlv[size++] & 0x1F) == 0x1F) {
    do {
      if (size == written) return std::nullopt;
    } while (tlv[size++] & 0x80);
  }
  if (size == written) return std::nullopt;
  const uint8_t length = tlv[size++];
  const size_t long_form = (length & 0x80) ? length & 0x7F : 0;
  if (long_form > written - size) return std::nullopt;
  return size + long_form;
}

// The output grows toward the front of one block, so contents written
// before their header never move again until finish(); mark() and
// written_since() measure what a nested value added. Example: put_bytes(01 02)
// then put_header(kUniversal, 4, 2) finishes as 04 02 01 02.
class DerBuffer {
 public:
  // Leading identifier bits: class and constructed flag.
  static constexpr uint8_t kUniversal = 0x00;
  static constexpr uint8_t kContext = 0x80;
  static constexpr uint8_t kConstructed = 0x20;

  [[nodiscard]] size_t mark() const { return capacity_ - start_; }
  [[nodiscard]] size_t written_since(size_t mark) const { return this->mark() - mark; }

  void put(uint8_t octet) { *claim_front(1) = octet; }
  // Contents of up to 16 octets, most of a value's, are copied inline.
  void put_bytes(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) copy_short<16>(claim_front(bytes.size()), bytes.data(), bytes.size());
  }

  // A whole TLV of universal class: a short one (contents below 128
  // octets, most of a value's) claimed and filled at once.
  void put_tlv(uint32_t tag, std::span<const uint8_t> contents) {
    const size_t n = contents.size();
    if (n >= 0x80 || tag > 30) {
      put_bytes(contents);
      put_header(kUniversal, tag, n);
      return;
    }
    uint8_t* out = claim_front(n + 2);
    out[0] = static_cast<uint8_t>(tag);
    out[1] = static_cast<uint8_t>(n);
    if (n != 0) copy_short<16>(out + 2, contents.data(), n);
  }

  // Keeps room for n octets that the caller fills once the output is done.
  void put_gap(size_t n) { claim_front(n); }

  // Base 128, most significant group first, bit 8 on all but the last octet,
  // in the fewest octets (0 is the single octet 00).
  void put_base128(uint64_t value) {
    put(static_cast<uint8_t>(value & 0x7F));
    for (value >>= 7; value != 0; value >>= 7) put(static_cast<uint8_t>(0x80 | (value & 0x7F)));
  }

  // Identifier and minimal definite length of a TLV whose contents are the
  // last `length` octets written: sized first, then claimed and filled at once.
  void put_header(uint8_t class_and_form, uint32_t tag, size_t length) {
    if (tag <= 30) {
      if (length < 0x80) {  // most headers: two octets
        uint8_t* out = claim_front(2);
        out[0] = static_cast<uint8_t>(class_and_form | tag);
        out[1] = static_cast<uint8_t>(length);
        return;
      }
      if (length < 0x10000) {  // the rest of a certificate's
        const bool one = length < 0x100;
        uint8_t* out = claim_front(one ? 3 : 4);
        out[0] = static_cast<uint8_t>(class_and_form | tag);
        out[1] = one ? 0x81 : 0x82;
        if (!one) out[2] = static_cast<uint8_t>(length >> 8);
        out[one ? 2 : 3] = static_cast<uint8_t>(length);
        return;
      }
    }
    write_der_header(claim_front(der_header_size(tag, length)), class_and_form, tag, length);
  }

  // The constructed headers of `outer` { `inner` { ... } } around the last
  // `length` octets written; both at once when both lengths are short.
  void put_nested_headers(uint32_t outer, uint32_t inner, size_t length) {
    if (length + 2 < 0x80 && outer <= 30 && inner <= 30) {
      uint8_t* out = claim_front(4);
      out[0] = static_cast<uint8_t>(kConstructed | outer);
      out[1] = static_cast<uint8_t>(length + 2);
      out[2] = static_cast<uint8_t>(kConstructed | inner);
      out[3] = static_cast<uint8_t>(length);
      return;
    }
    const size_t mark = this->mark() - length;
    put_header(kConstructed, inner, length);
    put_header(kConstructed, outer, written_since(mark));
  }

  // `outer` { `inner` { raw, TLV of `tag` and `contents` } }, all
  // constructed but the last, around octets `raw` as they are: claimed and
  // filled at once when every length is short.
  void put_nested_pair(uint32_t outer, uint32_t inner, std::span<const uint8_t> raw, uint32_t tag,
                       std::span<const uint8_t> contents) {
    const size_t length = raw.size() + 2 + contents.size();  // with a short header
    if (length + 2 >= 0x80 || outer > 30 || inner > 30 || tag > 30) {
      const size_t start = mark();
      put_tlv(tag, contents);
      put_bytes(raw);
      put_nested_headers(outer, inner, written_since(start));
      return;
    }
    uint8_t* out = claim_front(length + 4);
    out[0] = static_cast<uint8_t>(kConstructed | outer);
    out[1] = static_cast<uint8_t>(length + 2);
    out[2] = static_cast<uint8_t>(kConstructed | inner);
    out[3] = static_cast<uint8_t>(length);
    if (!raw.empty()) copy_short<16>(out + 4, raw.data(), raw.size());
    out += 4 + raw.size();
    out[0] = static_cast<uint8_t>(tag);
    out[1] = static_cast<uint8_t>(contents.size());
    if (!contents.empty()) copy_short<16>(out + 2, contents.data(), contents.size());
  }

  // Puts what a routine appends to a Bytes; the scratch vector is reused so
  // that no call allocates once it has grown.
  template <typename AppendForward>
  void put_forward(AppendForward&& append) {
    scratch_.clear();
    append(scratch_);
    put_bytes(scratch_);
  }

  // Removes the first n octets of the output so far; n must not exceed mark().
  void drop_front(size_t n) { start_ += n; }

  [[nodiscard]] ByteBlock finish() && { return {std::move(block_), start_, mark()}; }

  // The output so far, valid until the next put or clear().
  [[nodiscard]] std::span<const uint8_t> bytes() const { return {block_.get() + start_, mark()}; }

  // Empties the output for the next one. The block is kept unless it grew
  // large: a block of a few KiB is past what the allocator caches per
  // thread, so allocating it anew for every value would cost a lock.
  void clear() {
    if (capacity_ > kKeptBlock) {
      block_.reset();
      capacity_ = 0;
    }
    start_ = capacity_;
  }

 private:
  // n octets just before the output so far. Growing at least doubles the
  // block, so the copies stay linear in the output; a large claim gets what
  // it needs and room for the headers around it, not twice as much, since
  // the room of a gap (a lent string's) is never written. The block is not
  // cleared: only what is written is ever read.
  uint8_t* claim_front(size_t n) {
    if (start_ < n) {
      const size_t size = mark();
      const size_t needed = size + n;
      const size_t capacity = std::max({capacity_ * 2, needed + std::min(needed, kHeadroom), kFirstBlock});
      std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity]);
      const size_t new_start = capacity - size;
      if (size != 0) std::memcpy(larger.get() + new_start, block_.get() + start_, size);
      block_ = std::move(larger);
      capacity_ = capacity;
      start_ = new_start;
    }
    start_ -= n;
    return block_.get() + start_;
  }

  // Large enough for a typical certificate in one block: every regrowth is
  // an allocation and a copy.
  static constexpr size_t kFirstBlock = 2048;
  static constexpr size_t kKeptBlock = size_t{1} << 20;
  // Headers around a large value: far more than its nesting can add.
  static constexpr size_t kHeadroom = size_t{64} << 10;

  std::unique_ptr<uint8_t[]> block_;  // the output is block_[start_, capacity_)
  size_t capacity_ = 0;
  size_t start_ = 0;
  Bytes scratch_;
};

}  // namespace asn1
