/*
 * Runs one content routine of the codec per step on the record's bytes and settles which failure
 * JavaScript sees. Steps that give a plain value go through or_malformed and those that give an
 * object through object_of, while strings and dates pass on their routine's own failure. Arrays
 * are written straight into a FlatProgram, in one pass where that succeeds and element by element
 * otherwise.
 */
#include "bridge/decoder_steps.hpp"

#include <utility>

#include "addon/flat_decode.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/nesting.hpp"
#include "core/text.hpp"

namespace asn1::bridge {
namespace {

// The codec's own failures reach JavaScript as MalformedData.
template <typename T>
Result<T> or_malformed(Result<T> value) {
  if (value) return value;
  return ErrorKind::MalformedData;
}

// The decoded object of a routine's value, or its failure as MalformedData.
template <typename T>
Result<ASN1Data> object_of(Result<T> value) {
  if (!value) return ErrorKind::MalformedData;
  return make_object(std::move(*value));
}

Result<DecoderRecord> record_of(Result<Bytes> bytes) {
  if (!bytes) return std::move(bytes).failure();
  return classify(std::move(*bytes));
}

}  // namespace

Result<DecoderRecord> decoder_from_base64(std::string_view text) { return record_of(base64_decode(text)); }

Result<DecoderRecord> decoder_from_hex(std::string_view text) { return record_of(hex_decode(text)); }

Result<bool> into_bool(const RecordView& record) { return or_malformed(read_boolean(record.data)); }

Result<int64_t> into_integer(const RecordView& record) {
  return or_malformed(read_integer_i64(record.data));
}

Result<BigInt> into_big_int(const RecordView& record) {
  return or_malformed(read_integer_big(record.data));
}

Result<std::string> into_string(const RecordView& record) {
  return read_character_string(record.data, record.tag, record.tag_class);
}

Result<Bytes> into_octets(const RecordView& record) {
  return or_malformed(read_octet_string(record.data));
}

Result<ASN1Data> into_bit_string(const RecordView& record) {
  auto value = read_bit_string(record.data);
  // A reading without a count of unused bits gets 0 here, so the object always carries a number.
  if (value) value->unused_bits = value->unused_bits.value_or(0);
  return object_of(std::move(value));
}

Result<ASN1Data> into_oid(const RecordView& record) {
  return object_of(read_object_identifier(record.data));
}

Result<ASN1Data> into_context_tag(const RecordView& record) {
  return object_of(read_context(ByteView(record.data)));
}

Result<DateTime> into_date(const RecordView& record) {
  auto time = read_time(record.data);
  if (!time) return std::move(time).failure();
  return time->value;
}

Result<void> walk_array(const RecordView& record, addon::FlatProgram& out) {
  ASN1_TRY_ASSIGN(const SequenceContents sequence, sequence_contents(record.data));
  Nesting nesting;
  // The SEQUENCE takes a level of its own, held until the walk ends, so its elements are decoded
  // one level down.
  NestingLevel sequence_level(nesting);
  // Closed as every Array is, so that it folds as the one pass would fold it.
  const size_t count_at = out.open_array();
  BerReader items(sequence.contents);
  // Elements are read and decoded one at a time. The first failure returns from here with the
  // array not yet closed, so the output is complete only on success.
  for (Tlv item; items.next(item);) ASN1_TRY(addon::decode_flat(classify_view(item.whole), nesting, out));
  out.close_array(count_at, static_cast<uint32_t>(sequence.count));
  return {};
}

Result<void> into_array(const RecordView& record, addon::FlatProgram& out) {
  if (record.kind == ValueKind::Sequence) {
    const addon::FlatProgram::Mark start = out.mark();
    Nesting whole;
    if (addon::decode_flat(record, whole, out)) return {};
    // The failed pass may already have written part of the array, so the output goes back to the
    // mark before the walk writes it again from the start. The failure of the pass is dropped; the
    // caller gets the walk's result.
    out.rewind(start);
  }
  return walk_array(record, out);
}

}  // namespace asn1::bridge
