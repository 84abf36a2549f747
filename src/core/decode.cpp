// Content routines, the value model's sink of the kind dispatch, the SEQUENCE
// split and the context reader. Nested elements are decoded from spans; only
// payloads are copied.
#include "core/decode.hpp"

#include <memory>
#include <utility>

#include "core/choice.hpp"
#include "core/decode_dispatch.hpp"
#include "core/values.hpp"

namespace asn1 {
namespace {

// Reads the TLV at the start of data with universal tag `tag` and parses it.
template <typename Parse>
auto read_universal(ByteView data, uint32_t tag, Parse parse) -> decltype(parse(Tlv{})) {
  BerReader reader(data);
  auto tlv = reader.read_tagged(universal(tag));
  if (!tlv) return std::move(tlv).failure();
  return parse(*tlv);
}

// Builds each value where it is kept: moving one up through each level of
// Results costs more than decoding it.
class TreeSink {
 public:
  explicit TreeSink(ASN1Data& node) : node_(node) {}

  void boolean(bool value) { node_.value.emplace<bool>(value); }
  void integer(int64_t value) { node_.value.emplace<int64_t>(value); }
  void integer(BigInt value) { node_.value.emplace<BigInt>(std::move(value)); }
  void text(std::string text) { node_.value.emplace<Text>(Text{std::move(text)}); }
  // The last branch takes whatever tag is left over. decode_by_kind calls this only after
  // read_named_string has accepted the tag, so that can only be IA5String.
  void named_string(uint32_t tag, std::string text) {
    if (tag == kTagUtf8String)
      node_.value.emplace<Utf8String>(Utf8String{std::move(text)});
    else if (tag == kTagPrintableString)
      node_.value.emplace<PrintableString>(PrintableString{std::move(text)});
    else
      node_.value.emplace<Ia5String>(Ia5String{std::move(text)});
  }
  void octets(Bytes octets) { node_.value.emplace<OctetString>(OctetString{std::move(octets)}); }
  void time(const TimeValue& time) {
    if (time.generalized)
      node_.value.emplace<GeneralizedTime>(GeneralizedTime{time.value, 0});
    else
      node_.value.emplace<UtcTime>(UtcTime{time.value});
  }
  void raw(Bytes octets) { node_.value.emplace<RawData>(RawData{std::move(octets)}); }
  void null() { node_.value.emplace<Null>(); }

  // The items are reserved to their count, so that none moves while the
  // next one is decoded.
  struct Items {
    // Refers to the vector inside the node's own value, so the node must not be given another
    // value while elements are still being added.
    std::vector<ASN1Data>& items;
    TreeSink element() { return TreeSink(items.emplace_back()); }
  };
  Items sequence(uint64_t count) {
    auto& items = node_.value.emplace<Array>().items;
    items.reserve(count);
    return Items{items};
  }

  Result<void> object(ByteView data, Nesting& nesting) {
    BerReader reader(data);
    // decode_by_kind has already entered a nesting level for this TLV, so the variant that takes
    // none is called; decode_object_choice would count the TLV twice.
    auto object = decode_object_alternatives(reader, nesting);
    if (!object) return ErrorKind::MalformedData;
    node_.value.emplace<ObjectNode>(ObjectNode{std::make_unique<ASN1Object>(std::move(*object))});
    return {};
  }

 private:
  ASN1Data& node_;
};

// Elements past this many are not kept for the next decoding.
constexpr size_t kKeptElements = 4096;

// Holds views, not octets: each entry borrows from the input being decoded. Nested SEQUENCEs push
// on top of their parents' entries and may reallocate the vector, which is why decode_elements
// walks it by index.
thread_local std::vector<ByteView> element_stack;

}  // namespace

Result<SequenceContents> sequence_contents(ByteView data, std::vector<ByteView>* elements) {
  // Entries below this mark belong to enclosing SEQUENCEs, so a failed split rolls back to it
  // instead of clearing the vector.
  const size_t kept = elements ? elements->size() : 0;
  auto unsplittable = [&](ByteView at) -> Result<SequenceContents> {
    if (elements) elements->resize(kept);
    // Tells the two outcomes of a failed read apart: bytes nested too deeply are an error, other
    // malformed bytes count as an empty SEQUENCE.
    if (nesting_too_deep(at)) return ErrorKind::MalformedData;
    return SequenceContents{};
  };
  BerReader reader(data);
  auto sequence = reader.read_tagged(universal(kTagSequence));
  if (!sequence) return unsplittable(data);
  // Nothing has been appended yet, so this exit needs no rollback.
  if (!sequence->constructed) return SequenceContents{};
  BerReader items(sequence->contents);
  uint64_t count = 0;
  // Contents 02 01 05 05 00 give the elements 02 01 05 and 05 00 with count 2. Were the last octet
  // 01, the second read would fail, the first element would be dropped again and the count would
  // be 0.
  for (; !items.empty(); ++count) {
    auto element = items.read_any();
    if (!element) return unsplittable(items.rest());
    if (elements) elements->push_back(element->whole);
  }
  return SequenceContents{sequence->contents, count};
}

Result<bool> read_boolean(ByteView data) { return read_universal(data, kTagBoolean, boolean_value); }

Result<int64_t> read_integer_i64(ByteView data) {
  return read_universal(data, kTagInteger, integer_i64_value);
}

Result<BigInt> read_integer_big(ByteView data) {
  return read_universal(data, kTagInteger, integer_big_value);
}

Result<std::string> read_character_string(ByteView data, uint32_t tag, TagClass tag_class) {
  // Tested before any reading, so that an unsupported type is reported as UnknownStringFormat even
  // when the bytes are malformed too.
  if (tag_class != TagClass::Universal || !is_character_string_tag(tag))
    return ErrorKind::UnknownStringFormat;
  return read_universal(data, tag, [tag](const Tlv& tlv) { return character_string_value(tlv, tag); });
}

Result<std::string> read_named_string(const RecordView& record) {
  if (record.tag_class != TagClass::Universal || !is_named_string_tag(record.tag))
    return ErrorKind::UnknownStringFormat;
  return read_character_string(record.data, record.tag, record.tag_class);
}

Result<Bytes> read_octet_string(ByteView data) {
  return read_universal(data, kTagOctetString, octet_string_value);
}

Result<BitStringValue> read_bit_string(ByteView data) {
  return read_universal(data, kTagBitString, bit_string_value);
}

Result<OidValue> read_object_identifier(ByteView data) {
  return read_universal(data, kTagOid, object_identifier_value);
}

Result<TimeValue> read_time(ByteView data) {
  const uint8_t first = data.empty() ? 0x05 : data[0];
  if (first != kTagUtcTime && first != kTagGeneralizedTime) return ErrorKind::MalformedData;
  const bool generalized = first == kTagGeneralizedTime;
  return read_universal(data, first, [generalized](const Tlv& tlv) -> Result<TimeValue> {
    auto time = time_value(tlv, generalized ? TimePattern::Generalized : TimePattern::Utc);
    if (!time) return std::move(time).failure();
    return TimeValue{*time, generalized};
  });
}

Result<TimeValue> read_record_time(const RecordView& record) {
  // This tests the classified facts, and read_time then tests the real octet. First octet 0x57
  // classifies as universal tag 23 and passes here, but read_time refuses it with MalformedData.
  if (record.tag_class != TagClass::Universal ||
      (record.tag != kTagUtcTime && record.tag != kTagGeneralizedTime))
    return ErrorKind::UnknownDateFormat;
  return read_time(record.data);
}

Result<Bytes> read_any(ByteView data) {
  auto tlv = parse_tlv(data);
  if (!tlv) return std::move(tlv).failure();
  return Bytes(tlv->whole.begin(), tlv->whole.end());
}

// Remembers the stack height on entry, so ranges on one thread must end in the reverse order of
// their creation.
ElementRange::ElementRange() : stack_(element_stack), first_(element_stack.size()) {}

ElementRange::~ElementRange() {
  stack_.resize(first_);
  // With first_ at 0 the stack is now empty and no enclosing range has entries in it, so its
  // memory can go. The swap is needed because resize keeps the capacity.
  if (first_ == 0 && stack_.capacity() > kKeptElements) std::vector<ByteView>().swap(stack_);
}

Result<ASN1Data> decode_record(const RecordView& record, Nesting& nesting) {
  ASN1Data out;
  TreeSink sink(out);
  // On failure the partly built tree is dropped together with `out`.
  ASN1_TRY(decode_by_kind(record, nesting, sink));
  return out;
}

Result<ASN1Data> decode_record(const RecordView& record) {
  // The depth count starts from zero here, so code already inside a decoding must pass its own
  // Nesting on, or kMaxDepth would no longer bound the whole depth.
  Nesting nesting;
  return decode_record(record, nesting);
}

Result<ASN1Data> decode(const DecoderRecord& record) { return decode_record(view_of(record)); }

Result<SequenceIterator> split_sequence(ByteView data) {
  SequenceIterator iterator;
  ASN1_TRY_ASSIGN(const SequenceContents sequence, sequence_contents(data, &iterator.items));
  iterator.count = sequence.count;
  return iterator;
}

Result<std::optional<ASN1Data>> next_element(SequenceIterator& iterator, Nesting& nesting) {
  if (iterator.position >= iterator.count) return std::optional<ASN1Data>{};
  // The position moves on before decoding, so after a failed element the next call continues with
  // the one behind it.
  const ByteView item = iterator.items[iterator.position++];
  auto data = decode_record(classify_view(item), nesting);
  if (!data) return std::move(data).failure();
  return std::optional<ASN1Data>{std::move(*data)};
}

Result<std::optional<ASN1Data>> next_element(SequenceIterator& iterator) {
  Nesting nesting;
  return next_element(iterator, nesting);
}

Result<ContextValue> read_context(BerReader& reader, Nesting& nesting) {
  auto tlv = reader.read_any();
  if (!tlv) return std::move(tlv).failure();
  const ContextSplit split = split_context(*tlv);
  if (split.is_explicit) {
    // For A0 03 02 01 05 the contents 02 01 05 are decoded as a record of their own, giving the
    // integer 5 under tag 0. If they are rejected, the reader has still moved past the whole outer
    // TLV.
    auto inner = decode_record(classify_view(split.contents), nesting);
    if (!inner) return ErrorKind::UknownContext;
    return ContextValue{std::string(split.kind), std::make_unique<ASN1Data>(std::move(*inner)), split.tag};
  }
  return ContextValue{
      std::string(split.kind),
      std::make_unique<ASN1Data>(ASN1Data{RawData{Bytes(split.contents.begin(), split.contents.end())}}),
      split.tag};
}

ContextSplit split_context(const Tlv& tlv) {
  // The whole TLV is well formed, so its header size is exactly what the
  // identifier and length octets take.
  const RecordView head = classify_view(tlv.whole);
  // The flag comes from the classification, not from the TLV, so 30 03 02 01 05 is "implicit" with
  // tag 16 and raw contents. A tag of several octets keeps only its first octet's number: 9F 21 01
  // 07 gives tag 31 and contents 07, since the header size covers all three leading octets.
  return ContextSplit{head.constructed, head.constructed ? "explicit" : "implicit", head.tag,
                      tlv.whole.subspan(tlv.header_size())};
}

Result<ContextValue> read_context(ByteView data) {
  BerReader reader(data);
  Nesting nesting;
  return read_context(reader, nesting);
}

}  // namespace asn1
