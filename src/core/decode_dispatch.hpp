// The kind dispatch of a record, shared by every decoder: the content routine
// of each kind reads the value, and a sink builds it where it is kept (a node
// of the value model, or the operations of a program).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/decode.hpp"

namespace asn1 {

// The element TLVs of the SEQUENCEs being decoded on this thread, innermost
// last: each SEQUENCE's elements are delimited once, when they are counted.
// A range holds those of one SEQUENCE and gives them back when it ends,
// however the decoding ends.
class ElementRange {
 public:
  ElementRange();
  ~ElementRange();
  ElementRange(const ElementRange&) = delete;
  ElementRange& operator=(const ElementRange&) = delete;

  std::vector<ByteView>& stack() { return stack_; }
  size_t first() const { return first_; }

 private:
  std::vector<ByteView>& stack_;
  size_t first_;
};

// Decodes `record` by its kind into `out`, failing as decode_record does; on
// failure the sink holds part of a value and is to be dropped. The sink has
//   boolean(bool), integer(int64_t), integer(BigInt), text(std::string) for
//   the other string types, named_string(tag, std::string) for UTF8String,
//   PrintableString and IA5String, octets(Bytes), time(TimeValue),
//   raw(Bytes) for Unknown, null();
//   sequence(count), giving what hands out, by element(), the sink of each
//   element in turn;
//   object(data, nesting), the object CHOICE, this TLV's level taken.
template <typename Sink>
[[nodiscard]] Result<void> decode_by_kind(const RecordView& record, Nesting& nesting, Sink& out);

template <typename Sink>
[[nodiscard]] Result<void> decode_elements(ByteView data, Nesting& nesting, Sink& out) {
  ElementRange range;
  ASN1_TRY_ASSIGN(const SequenceContents sequence, sequence_contents(data, &range.stack()));
  auto elements = out.sequence(sequence.count);
  const size_t end = range.stack().size();
  for (size_t i = range.first(); i < end; ++i) {
    auto element = elements.element();
    ASN1_TRY(decode_by_kind(classify_view(range.stack()[i]), nesting, element));
  }
  return {};
}

template <typename Sink>
Result<void> decode_by_kind(const RecordView& record, Nesting& nesting, Sink& out) {
  NestingLevel level(nesting);
  if (!level.entered()) return ErrorKind::MalformedData;
  const ByteView data = record.data;
  switch (record.kind) {
    case ValueKind::Bool: {
      ASN1_TRY_ASSIGN(const bool value, read_boolean(data));
      out.boolean(value);
      return {};
    }
    case ValueKind::Integer: {
      if (auto small = read_integer_i64(data)) {
        out.integer(*small);
        return {};
      }
      auto big = read_integer_big(data);
      if (!big) return ErrorKind::MalformedData;
      out.integer(std::move(*big));
      return {};
    }
    case ValueKind::BigInteger: {
      ASN1_TRY_ASSIGN(BigInt value, read_integer_big(data));
      out.integer(std::move(value));
      return {};
    }
    case ValueKind::OtherString: {
      ASN1_TRY_ASSIGN(std::string text, read_character_string(data, record.tag, record.tag_class));
      out.text(std::move(text));
      return {};
    }
    case ValueKind::String: {
      ASN1_TRY_ASSIGN(std::string text, read_named_string(record));
      out.named_string(record.tag, std::move(text));
      return {};
    }
    case ValueKind::OctetString: {
      ASN1_TRY_ASSIGN(Bytes octets, read_octet_string(data));
      out.octets(std::move(octets));
      return {};
    }
    case ValueKind::Sequence:
      return decode_elements(data, nesting, out);
    case ValueKind::Object:
      return out.object(data, nesting);
    case ValueKind::Time: {
      ASN1_TRY_ASSIGN(const TimeValue time, read_record_time(record));
      out.time(time);
      return {};
    }
    case ValueKind::Unknown: {
      ASN1_TRY_ASSIGN(Bytes raw, read_any(data));
      out.raw(std::move(raw));
      return {};
    }
    case ValueKind::Null:
    case ValueKind::Undefined:
      out.null();
      return {};
  }
  return ErrorKind::MalformedData;  // Not reached: every kind is handled above.
}

}  // namespace asn1
