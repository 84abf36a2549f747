/*
 * Finishes DER values back to front: contents go into the buffer first, then a header whose length
 * is either known beforehand or counted as the octets written since a mark. Parts of one value are
 * therefore put in reverse of the order they read. The fallible methods do their checks before
 * they touch the buffer, so a failure adds no octets.
 */
#include "core/der_writer.hpp"

#include <string_view>

#include "core/limits.hpp"
#include "core/oid.hpp"
#include "core/time_format.hpp"

namespace asn1 {
namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

void DerWriter::integer(std::span<const uint8_t> magnitude, bool negative) {
  const size_t start = mark();
  // The length is measured afterwards because the sign can add an octet: magnitude 80 is 00 80
  // when positive, 80 when negative.
  buffer_.put_forward([&](Bytes& out) { BigInt::append_twos_complement(magnitude, negative, out); });
  buffer_.put_header(DerBuffer::kUniversal, kTagInteger, buffer_.written_since(start));
}

Result<void> DerWriter::character_string(std::string_view kind, std::string_view text) {
  const StringKind* named = string_kind_named(kind);
  if (!named) return ErrorKind::UnknownStringFormat;
  string(named->type, text);
  return {};
}

void DerWriter::octet_string_gap(size_t size) {
  buffer_.put_gap(size);
  buffer_.put_header(DerBuffer::kUniversal, kTagOctetString, size);
}

Result<void> DerWriter::object_identifier(std::string_view text) {
  ASN1_TRY(oid_arcs_for_encoding(text, arcs_));
  return object_identifier(std::span<const uint32_t>(arcs_));
}

Result<void> DerWriter::object_identifier(std::span<const uint32_t> arcs) {
  // Under a first arc of 0 or 1 a second arc of 40 or more would read back
  // as another identifier ("0.40" as "1.0").
  if (!oid_arcs_valid(arcs) || (arcs[0] < 2 && arcs[1] >= 40)) return ErrorKind::UnknownOid;
  const size_t start = mark();
  // Last arc first: "1.2.840" puts 86 48 for 840, then 2A for 40 * 1 + 2. With two arcs the loop
  // does not run.
  for (size_t i = arcs.size() - 1; i >= 2; --i) buffer_.put_base128(arcs[i]);
  buffer_.put_base128(uint64_t{40} * arcs[0] + arcs[1]);  // 64 bits: "2.4294967295" does not wrap
  buffer_.put_header(DerBuffer::kUniversal, kTagOid, buffer_.written_since(start));
  return {};
}

Result<void> DerWriter::utc_time(const DateTime& time) {
  return this->time(kTagUtcTime, utc_time_text(time));
}

Result<void> DerWriter::generalized_time(const DateTime& time) {
  return this->time(kTagGeneralizedTime, generalized_time_text(time));
}

Result<void> DerWriter::date(std::optional<std::string_view> kind, const DateTime& date, int32_t offset) {
  if (!kind) return ErrorKind::UnknownDateFormat;
  // An unrecognized kind is no error, unlike an absent one; the offset only sways this choice.
  const bool utc = *kind == "utc" || (*kind != "general" && date_takes_utc_time(date, offset));
  return utc ? utc_time(date) : generalized_time(date);
}

void DerWriter::bit_string_gap(uint8_t unused_bits, size_t size) {
  buffer_.put_gap(size);
  buffer_.put(unused_bits);
  buffer_.put_header(DerBuffer::kUniversal, kTagBitString, size + 1);
}

Result<void> DerWriter::close_implicit(uint32_t tag, size_t mark) {
  auto inner_header = header_size(buffer_.written_since(mark));
  if (!inner_header) return std::move(inner_header).failure();
  // The value written last is at the front, so its header is too. The length is counted again
  // after the drop: 30 02 05 00 under tag 0 becomes 80 02 05 00.
  buffer_.drop_front(*inner_header);
  buffer_.put_header(DerBuffer::kContext, tag, buffer_.written_since(mark));
  return {};
}

Result<void> DerWriter::time(uint32_t tag, const Result<TimeText>& text) {
  if (!text) return text.failure();
  primitive(tag, bytes_of(text.value()));
  return {};
}

Result<size_t> DerWriter::header_size(size_t written) const {
  // Limited to the octets since the mark, so an empty value fails instead of yielding the header
  // of an earlier one.
  const std::optional<size_t> size = read_der_header_size(buffer_.bytes().first(written));
  if (!size) return ErrorKind::UknownContext;
  return *size;
}

}  // namespace asn1
