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

Result<bool> into_bool(const DecoderRecord& record) { return or_malformed(read_boolean(record.data)); }

Result<int64_t> into_integer(const DecoderRecord& record) {
  return or_malformed(read_integer_i64(record.data));
}

Result<BigInt> into_big_int(const DecoderRecord& record) {
  return or_malformed(read_integer_big(record.data));
}

Result<std::string> into_string(const DecoderRecord& record) {
  return read_character_string(record.data, record.tag, record.tag_class);
}

Result<Bytes> into_octets(const DecoderRecord& record) {
  return or_malformed(read_octet_string(record.data));
}

Result<ASN1Data> into_bit_string(const DecoderRecord& record) {
  auto value = read_bit_string(record.data);
  if (value) value->unused_bits = value->unused_bits.value_or(0);
  return object_of(std::move(value));
}

Result<ASN1Data> into_oid(const DecoderRecord& record) {
  return object_of(read_object_identifier(record.data));
}

Result<ASN1Data> into_context_tag(const DecoderRecord& record) {
  return object_of(read_context(ByteView(record.data)));
}

Result<DateTime> into_date(const DecoderRecord& record) {
  auto time = read_time(record.data);
  if (!time) return std::move(time).failure();
  return time->value;
}

// The split views the record's bytes, which outlive the walk.
Result<void> into_array(const DecoderRecord& record, addon::FlatProgram& out) {
  ASN1_TRY_ASSIGN(SequenceIterator iterator, split_sequence(record.data));
  Nesting nesting;
  NestingLevel sequence_level(nesting);
  out.open(addon::FlatOp::Array, static_cast<uint32_t>(iterator.count));
  for (const ByteView item : iterator.items) ASN1_TRY(addon::decode_flat(classify_view(item), nesting, out));
  return {};
}

}  // namespace asn1::bridge
