#include "core/der_forward.hpp"

#include <algorithm>
#include <optional>

#include "core/oid.hpp"

namespace asn1 {

std::optional<Bytes> object_identifier_tlv(std::span<const uint32_t> arcs) {
  // Under a first arc of 0 or 1 a second arc of 40 or more would read back
  // as another identifier ("0.40" as "1.0").
  if (!oid_arcs_valid(arcs) || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
  Bytes contents;
  // Base 128, most significant group first, each but the last with its top bit set.
  const auto put_base128 = [&](uint64_t value) {
    const auto groups = static_cast<size_t>(std::bit_width(value | 1) + 6) / 7;
    for (size_t i = groups; i-- != 0;)
      contents.push_back(static_cast<uint8_t>((i != 0 ? 0x80 : 0) | ((value >> (7 * i)) & 0x7F)));
  };
  put_base128(uint64_t{40} * arcs[0] + arcs[1]);  // 64 bits: "2.4294967295" does not wrap
  for (size_t i = 2; i < arcs.size(); ++i) put_base128(arcs[i]);
  Bytes tlv(der_header_size(kTagOid, contents.size()));
  write_der_header(tlv.data(), DerIdentifier::kUniversal, kTagOid, contents.size());
  tlv.insert(tlv.end(), contents.begin(), contents.end());
  return tlv;
}

void ForwardDer::clear() {
  // Storage of a few KiB is past what the allocator caches per thread, so
  // allocating it anew for every value would cost a lock; far more than a
  // value needs is let go.
  constexpr size_t kKeptOctets = size_t{1} << 20, kKeptEntries = 4096;
  if (leaf_capacity_ > kKeptOctets) {
    leaf_.reset();
    leaf_capacity_ = 0;
  }
  if (out_capacity_ > kKeptOctets) {
    out_.reset();
    out_capacity_ = 0;
  }
  if (header_capacity_ > kKeptEntries) {
    headers_.reset();
    header_capacity_ = 0;
  }
  if (gaps_.capacity() > kKeptEntries) gaps_ = {};
  header_count_ = 0;
  gaps_.clear();
  leaf_size_ = 0;
  extra_ = 0;
}

bool ForwardDer::close_implicit(const Frame& frame, uint32_t tag) {
  if (size() == frame.start) return false;
  // A value that opened with a header of its own has it first.
  if (header_count_ > frame.header && headers_[frame.header].at == frame.leaf) {
    Header& header = headers_[frame.header];
    const size_t replaced = header.size;
    extra_ += fill_header(header, DerIdentifier::kContext, tag, header.length) - replaced;
    return true;
  }
  const std::optional<size_t> inner =
      read_der_header_size({leaf_.get() + frame.leaf, leaf_size_ - frame.leaf});
  if (!inner) return false;
  // What it holds opened no header, so none follows this one.
  Header& header = add_header();
  header.at = frame.leaf;
  header.skip = *inner;
  const size_t length = size() - frame.start - *inner;
  extra_ += fill_header(header, DerIdentifier::kContext, tag, length) - *inner;
  return true;
}

std::span<const uint8_t> ForwardDer::assemble(std::vector<DerGap>& gaps) {
  const size_t total = size();
  if (out_capacity_ < total) {
    out_capacity_ = std::max({total, out_capacity_ * 2, size_t{2048}});
    out_.reset(new uint8_t[out_capacity_ + kSlack]);
  }
  uint8_t* const first = out_.get();
  uint8_t* out = first;
  const uint8_t* leaf = leaf_.get();  // the next leaf octet to copy
  // Most runs between headers are a few octets, or none: copied in blocks
  // that may run past them, into octets written later or into the slack,
  // so that the copy does not branch on their size.
  auto copy_to = [&](size_t at) {
    const size_t n = static_cast<size_t>(leaf_.get() + at - leaf);
    if (n > 4 * kSlack)
      std::memcpy(out, leaf, n);
    else
      for (size_t i = 0; i < n; i += kSlack) std::memcpy(out + i, leaf + i, kSlack);
    out += n;
    leaf += n;
  };
  // A gap and a header before the same leaf octet: the header's value
  // opened after the gap's, which is written whole when it opens.
  auto gap = gaps_.begin();
  for (const Header* header = headers_.get(); header != headers_.get() + header_count_; ++header) {
    for (; gap != gaps_.end() && gap->at <= header->at; ++gap) {
      copy_to(gap->at);
      gaps.push_back({static_cast<size_t>(out - first), gap->kept});
      out += gap->size;
    }
    copy_to(header->at);
    std::memcpy(out, header->octets, sizeof header->octets);
    out += header->size;
    leaf += header->skip;
  }
  for (; gap != gaps_.end(); ++gap) {
    copy_to(gap->at);
    gaps.push_back({static_cast<size_t>(out - first), gap->kept});
    out += gap->size;
  }
  copy_to(leaf_size_);
  return {first, total};
}

void ForwardDer::long_tlv(uint32_t tag, std::span<const uint8_t> contents) {
  const size_t n = contents.size();
  const size_t header = der_header_size(tag, n);
  uint8_t* out = claim(header + n);
  write_der_header(out, DerIdentifier::kUniversal, tag, n);
  if (n != 0) std::memcpy(out + header, contents.data(), n);
}

void ForwardDer::grow_headers() {
  header_capacity_ = std::max(header_capacity_ * 2, size_t{64});
  std::unique_ptr<Header[]> larger(new Header[header_capacity_]);
  std::copy_n(headers_.get(), header_count_, larger.get());
  headers_ = std::move(larger);
}

void ForwardDer::grow(size_t n) {
  const size_t capacity = std::max({leaf_capacity_ * 2, leaf_size_ + n, size_t{2048}});
  std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity + kSlack]);
  if (leaf_size_ != 0) std::memcpy(larger.get(), leaf_.get(), leaf_size_);
  leaf_ = std::move(larger);
  leaf_capacity_ = capacity;
}

}  // namespace asn1
