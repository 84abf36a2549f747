#include "core/der_writer.hpp"

#include <array>
#include <string_view>

#include "core/der_buffer.hpp"
#include "core/limits.hpp"
#include "core/oid.hpp"
#include "core/time_format.hpp"

namespace asn1 {
namespace {

// Universal tag numbers this writer puts out.
enum UniversalTag : uint32_t {
  kBoolean = 1,
  kInteger = 2,
  kBitString = 3,
  kOctetString = 4,
  kNull = 5,
  kObjectIdentifier = 6,
  kUtf8String = 12,
  kSequence = 16,
  kSet = 17,
  kPrintableString = 19,
  kIa5String = 22,
  kUtcTimeTag = 23,
  kGeneralizedTimeTag = 24,
};

struct StringKind {
  std::string_view kind;
  uint32_t tag;
};

constexpr std::array<StringKind, 3> kStringKinds = {{
    {"printable", kPrintableString},
    {"utf8", kUtf8String},
    {"ia5", kIa5String},
}};

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Walks the tree once, writing every value back to front so that a header
// always follows, in writing order, the contents whose length it carries.
// Each put returns success or the failure that ends the whole encoding.
class Writer {
 public:
  [[nodiscard]] Result<void> put(const ASN1Data& node, size_t depth) {
    if (depth > kMaxDepth) return ErrorKind::InvalidDataEncoding;
    return std::visit([&](const auto& value) { return put(value, depth); }, node.value);
  }

  [[nodiscard]] ByteBlock finish() && { return std::move(buffer_).finish(); }

 private:
  [[nodiscard]] Result<void> put(bool value, size_t) {
    const uint8_t octet = value ? 0xFF : 0x00;
    return primitive(kBoolean, std::span(&octet, 1));
  }
  // The same octets as the BigInt alternative of the same value: least
  // significant first, until what is left only extends the sign.
  [[nodiscard]] Result<void> put(int64_t value, size_t) {
    const size_t mark = buffer_.mark();
    uint8_t octet;
    do {
      octet = static_cast<uint8_t>(value);
      buffer_.put(octet);
      value >>= 8;
    } while (value != ((octet & 0x80) ? -1 : 0));
    buffer_.put_header(DerBuffer::kUniversal, kInteger, buffer_.written_since(mark));
    return {};
  }
  [[nodiscard]] Result<void> put(const BigInt& value, size_t) { return integer(value); }
  // No other character string type is written.
  [[nodiscard]] Result<void> put(const Text&, size_t) { return ErrorKind::InvalidSimpleTypesOnly; }
  [[nodiscard]] Result<void> put(const PrintableString& s, size_t) {
    return primitive(kPrintableString, bytes_of(s.value));
  }
  [[nodiscard]] Result<void> put(const Ia5String& s, size_t) {
    return primitive(kIa5String, bytes_of(s.value));
  }
  [[nodiscard]] Result<void> put(const Utf8String& s, size_t) {
    return primitive(kUtf8String, bytes_of(s.value));
  }
  [[nodiscard]] Result<void> put(const OctetString& s, size_t) { return primitive(kOctetString, s.value); }
  [[nodiscard]] Result<void> put(const Array& array, size_t depth) { return sequence(array.items, depth); }
  [[nodiscard]] Result<void> put(const ObjectNode& node, size_t depth) {
    if (!node.object) return ErrorKind::UnknownObject;
    return std::visit([&](const auto& value) { return put(value, depth); }, node.object->value);
  }
  [[nodiscard]] Result<void> put(const UtcTime& t, size_t) {
    return time(kUtcTimeTag, utc_time_text(t.value));
  }
  // The offset never enters the text.
  [[nodiscard]] Result<void> put(const GeneralizedTime& t, size_t) {
    return time(kGeneralizedTimeTag, generalized_time_text(t.value));
  }
  // Raw bytes go out as stored, with no header of their own.
  [[nodiscard]] Result<void> put(const RawData& raw, size_t) {
    buffer_.put_bytes(raw.value);
    return {};
  }
  [[nodiscard]] Result<void> put(const Null&, size_t) { return primitive(kNull, {}); }
  [[nodiscard]] Result<void> put(const Undefined&, size_t) { return {}; }

  [[nodiscard]] Result<void> put(const OidValue& oid, size_t) { return object_identifier(oid.oid); }
  // SET { SEQUENCE { type, value } }, last element first.
  [[nodiscard]] Result<void> put(const SetValue& set, size_t) {
    const size_t mark = buffer_.mark();
    ASN1_TRY(character_string(set.value));
    ASN1_TRY(object_identifier(set.name.oid));
    buffer_.put_header(DerBuffer::kConstructed, kSequence, buffer_.written_since(mark));
    buffer_.put_header(DerBuffer::kConstructed, kSet, buffer_.written_since(mark));
    return {};
  }
  [[nodiscard]] Result<void> put(const StringValue& string, size_t) { return character_string(string); }
  [[nodiscard]] Result<void> put(const DateValue& date, size_t);
  // The count is written as stored: not derived from the bits, not checked.
  [[nodiscard]] Result<void> put(const BitStringValue& bits, size_t) {
    const size_t mark = buffer_.mark();
    buffer_.put_bytes(bits.bits);
    buffer_.put(bits.unused_bits.value_or(0));
    buffer_.put_header(DerBuffer::kUniversal, kBitString, buffer_.written_since(mark));
    return {};
  }
  [[nodiscard]] Result<void> put(const Struct& s, size_t depth) { return sequence(s.items, depth); }
  [[nodiscard]] Result<void> put(const ContextValue& context, size_t depth);

  [[nodiscard]] Result<void> primitive(uint32_t tag, std::span<const uint8_t> contents) {
    buffer_.put_bytes(contents);
    buffer_.put_header(DerBuffer::kUniversal, tag, contents.size());
    return {};
  }
  [[nodiscard]] Result<void> integer(const BigInt& value) {
    const size_t mark = buffer_.mark();
    buffer_.put_forward([&](Bytes& out) { value.append_twos_complement(out); });
    buffer_.put_header(DerBuffer::kUniversal, kInteger, buffer_.written_since(mark));
    return {};
  }
  // The kind picks the tag, compared exactly.
  [[nodiscard]] Result<void> character_string(const StringValue& string) {
    for (const auto& row : kStringKinds)
      if (row.kind == string.kind) return primitive(row.tag, bytes_of(string.value));
    return ErrorKind::UnknownStringFormat;
  }
  [[nodiscard]] Result<void> time(uint32_t tag, Result<std::string> text) {
    if (!text) return std::move(text).failure();
    return primitive(tag, bytes_of(*text));
  }
  [[nodiscard]] Result<void> sequence(const std::vector<ASN1Data>& items, size_t depth);
  [[nodiscard]] Result<void> object_identifier(std::string_view text);
  [[nodiscard]] Result<size_t> header_size(size_t written) const;

  DerBuffer buffer_;
};

// An item that writes nothing (Undefined) leaves no trace in the SEQUENCE.
Result<void> Writer::sequence(const std::vector<ASN1Data>& items, size_t depth) {
  const size_t mark = buffer_.mark();
  for (auto item = items.rbegin(); item != items.rend(); ++item) ASN1_TRY(put(*item, depth + 1));
  buffer_.put_header(DerBuffer::kConstructed, kSequence, buffer_.written_since(mark));
  return {};
}

Result<void> Writer::object_identifier(std::string_view text) {
  auto parsed = oid_arcs_for_encoding(text);
  if (!parsed) return std::move(parsed).failure();
  const Arcs& arcs = *parsed;
  // Under a first arc of 0 or 1 a second arc of 40 or more would read back
  // as another identifier ("0.40" as "1.0").
  if (!oid_arcs_valid(arcs) || (arcs[0] < 2 && arcs[1] >= 40)) return ErrorKind::UnknownOid;
  const size_t mark = buffer_.mark();
  for (size_t i = arcs.size() - 1; i >= 2; --i) buffer_.put_base128(arcs[i]);
  buffer_.put_base128(uint64_t{40} * arcs[0] + arcs[1]);  // 64 bits: "2.4294967295" does not wrap
  buffer_.put_header(DerBuffer::kUniversal, kObjectIdentifier, buffer_.written_since(mark));
  return {};
}

// "utc" and "general" choose the type; any other kind takes GeneralizedTime
// when the local year is 2050 or later or UTCTime cannot carry the UTC year.
Result<void> Writer::put(const DateValue& date, size_t) {
  if (!date.kind) return ErrorKind::UnknownDateFormat;
  bool utc = *date.kind == "utc";
  if (!utc && *date.kind != "general") {
    const int64_t local_year = civil_from_seconds(date.date.seconds + date.offset).year;
    utc = local_year < 2050 && utc_time_can_carry(date.date);
  }
  return utc ? time(kUtcTimeTag, utc_time_text(date.date))
             : time(kGeneralizedTimeTag, generalized_time_text(date.date));
}

Result<void> Writer::put(const ContextValue& context, size_t depth) {
  const bool is_explicit = context.kind == "explicit";
  // Other kinds are never built from JavaScript; refusing them keeps a
  // malformed tree from vanishing silently from the output.
  if ((!is_explicit && context.kind != "implicit") || !context.value) return ErrorKind::UknownContext;
  const size_t mark = buffer_.mark();
  ASN1_TRY(put(*context.value, depth + 1));
  if (is_explicit) {
    buffer_.put_header(DerBuffer::kContext | DerBuffer::kConstructed, context.tag,
                       buffer_.written_since(mark));
    return {};
  }
  // Implicit: the inner contents under a primitive header, even when the
  // inner value was constructed.
  auto inner_header = header_size(buffer_.written_since(mark));
  if (!inner_header) return std::move(inner_header).failure();
  buffer_.drop_front(*inner_header);
  buffer_.put_header(DerBuffer::kContext, context.tag, buffer_.written_since(mark));
  return {};
}

// Size of the identifier and length octets at the front of the last
// `written` octets; the length they state is not compared with what follows.
// UknownContext when those octets end before the header does.
Result<size_t> Writer::header_size(size_t written) const {
  size_t size = 0;
  if (size == written) return ErrorKind::UknownContext;
  if ((buffer_.front(size++) & 0x1F) == 0x1F) {
    do {
      if (size == written) return ErrorKind::UknownContext;
    } while (buffer_.front(size++) & 0x80);
  }
  if (size == written) return ErrorKind::UknownContext;
  const uint8_t length = buffer_.front(size++);
  const size_t long_form = (length & 0x80) ? length & 0x7F : 0;
  if (long_form > written - size) return ErrorKind::UknownContext;
  return size + long_form;
}

}  // namespace

Result<ByteBlock> encode_der(const ASN1Data& data) {
  Writer writer;
  ASN1_TRY(writer.put(data, 0));
  return std::move(writer).finish();
}

}  // namespace asn1
