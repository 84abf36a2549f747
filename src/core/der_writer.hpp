// DER encoding: the exact bytes the ASN1Encoder hands out, written value by
// value. The value program's reader (bridge/value_program.cpp), which walks
// whole values, writes them forward (core/der_forward.hpp) and takes only
// integer contents and identifiers' TLVs from here.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/byte_block.hpp"
#include "core/der_buffer.hpp"
#include "core/model.hpp"
#include "core/oid.hpp"
#include "core/result.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "core/universal_tags.hpp"

namespace asn1 {

// Writes DER back to front, so that a header always follows, in writing
// order, the contents whose length it carries: the members of a constructed
// value are put last first, after a mark(), and its close_*() call then
// writes its header. A failure names the reason (UnknownOid,
// UnknownStringFormat, UnknownDateFormat, UknownContext, InvalidUtcTime);
// callers report every failure as InvalidDataEncoding. Example: mark(),
// null(), close_sequence(mark) finishes as 30 02 05 00.
class DerWriter {
 public:
  [[nodiscard]] size_t mark() const { return buffer_.mark(); }

  void boolean(bool value) {
    const uint8_t octet = value ? 0xFF : 0x00;
    primitive(kTagBoolean, std::span(&octet, 1));
  }
  void integer(int64_t value) {
    uint8_t octets[sizeof value];
    primitive(kTagInteger, integer_contents(value, octets));
  }
  // The INTEGER contents of `value`, in `octets`: the same octets as the
  // BigInt form of the same value, least significant first, until what is
  // left only extends the sign.
  static std::span<const uint8_t> integer_contents(int64_t value, uint8_t (&octets)[sizeof(int64_t)]) {
    size_t size = 0;
    uint8_t octet;
    do {
      octet = static_cast<uint8_t>(value);
      octets[sizeof octets - ++size] = octet;
      value >>= 8;
    } while (value != ((octet & 0x80) ? -1 : 0));
    return std::span<const uint8_t>(octets).last(size);
  }
  // The integer of a big-endian magnitude (leading zeros allowed) and a sign.
  void integer(std::span<const uint8_t> magnitude, bool negative);
  void string(StringType type, std::string_view text) {
    primitive(static_cast<uint32_t>(type), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  // The kind ("printable", "utf8" or "ia5", compared exactly) picks the type.
  [[nodiscard]] Result<void> character_string(std::string_view kind, std::string_view text);
  void octet_string(std::span<const uint8_t> octets) { primitive(kTagOctetString, octets); }
  // The same with room left for `size` octets of contents, which the caller
  // fills once the output is done.
  void octet_string_gap(size_t size);
  void null() { primitive(kTagNull, {}); }
  // A dotted text or a registered name.
  [[nodiscard]] Result<void> object_identifier(std::string_view text);
  [[nodiscard]] Result<void> object_identifier(std::span<const uint32_t> arcs);
  [[nodiscard]] Result<void> utc_time(const DateTime& time);
  // The offset never enters the text.
  [[nodiscard]] Result<void> generalized_time(const DateTime& time);
  // "utc" and "general" choose the type; any other kind leaves the choice to
  // date_takes_utc_time.
  [[nodiscard]] Result<void> date(std::optional<std::string_view> kind, const DateTime& date, int32_t offset);
  // The count is written as given: not derived from the bits, not checked.
  void bit_string(uint8_t unused_bits, std::span<const uint8_t> bits) {
    buffer_.put_bytes(bits);
    buffer_.put(unused_bits);
    buffer_.put_header(DerBuffer::kUniversal, kTagBitString, bits.size() + 1);
  }
  void bit_string_gap(uint8_t unused_bits, size_t size);
  // Octets as they are, with no header of their own.
  void raw(std::span<const uint8_t> octets) { buffer_.put_bytes(octets); }

  // The SEQUENCE of what was put since `mark`.
  void close_sequence(size_t mark) {
    buffer_.put_header(DerBuffer::kConstructed, kTagSequence, buffer_.written_since(mark));
  }
  // SET { SEQUENCE { name, string } }, the name an identifier's TLV as it is.
  void attribute(std::span<const uint8_t> name, StringType type, std::string_view text) {
    buffer_.put_nested_pair(kTagSet, kTagSequence, name, static_cast<uint32_t>(type),
                            {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  // SET { SEQUENCE { name, value } } of the value and name put since `mark`.
  void close_attribute(size_t mark) {
    buffer_.put_nested_headers(kTagSet, kTagSequence, buffer_.written_since(mark));
  }
  // The context tag around what was put since `mark`: explicit, a
  // constructed header before it; implicit, a primitive header in place of
  // its own, even when it was constructed.
  [[nodiscard]] Result<void> close_context(bool is_explicit, uint32_t tag, size_t mark) {
    if (!is_explicit) return close_implicit(tag, mark);
    buffer_.put_header(DerBuffer::kContext | DerBuffer::kConstructed, tag, buffer_.written_since(mark));
    return {};
  }

  [[nodiscard]] ByteBlock finish() && { return std::move(buffer_).finish(); }
  // The output so far, valid until the next write or clear(); clear()
  // starts the next output in the same storage.
  [[nodiscard]] std::span<const uint8_t> bytes() const { return buffer_.bytes(); }
  void clear() { buffer_.clear(); }

 private:
  void primitive(uint32_t tag, std::span<const uint8_t> contents) { buffer_.put_tlv(tag, contents); }
  // close_context's implicit half, which must find the inner header.
  [[nodiscard]] Result<void> close_implicit(uint32_t tag, size_t mark);
  [[nodiscard]] Result<void> time(uint32_t tag, const Result<TimeText>& text);
  [[nodiscard]] Result<size_t> header_size(size_t written) const;

  DerBuffer buffer_;
  Arcs arcs_;  // of the identifier being written, kept for the next one
};

}  // namespace asn1
