// The identifier and length octets of a DER TLV: their size, their
// writing, and the size of those at the front of written octets.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace asn1 {

// Leading identifier bits: class and constructed flag.
struct DerIdentifier {
  static constexpr uint8_t kUniversal = 0x00;
  static constexpr uint8_t kContext = 0x80;
  static constexpr uint8_t kConstructed = 0x20;
};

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

}  // namespace asn1
