// The ASN1Decoder class: one classified record per instance, made once and
// never changed; every extraction method decodes afresh from its bytes with
// its own routine, whatever kind the record was classified as.
#include "addon/decoder_class.hpp"

#include <memory>

#include "addon/exports.hpp"
#include "addon/to_js.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/text.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The codec's own failures reach JavaScript as MalformedData.
template <typename T>
Result<T> or_malformed(Result<T> value) {
  if (value) return value;
  return ErrorKind::MalformedData;
}

// Builds the JavaScript value of a routine's result, or keeps its failure.
template <typename T, typename Build>
Result<napi_value> build(Result<T> value, Build build_value) {
  if (!value) return std::move(value).failure();
  return build_value(std::move(value).value());
}

// A factory's new instance holding the record of `bytes`.
Result<napi_value> instance_of(napi_env env, Bytes bytes) {
  return js::new_instance(env, std::make_unique<DecoderRecord>(classify(std::move(bytes))));
}

// A static factory reading one text argument and decoding it by `decode`.
template <Result<Bytes> (*Decode)(std::string_view)>
napi_value from_text(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(std::string text, js::read_string_arg(env, call.args[0]));
    ASN1_TRY_ASSIGN(Bytes bytes, Decode(text));
    return instance_of(env, std::move(bytes));
  });
}

napi_value constructor(napi_env env, napi_callback_info info) {
  // A factory is creating the object and wraps the record itself.
  if (js::constructing_natively()) return nullptr;
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(Bytes bytes, js::operation(js::read_byte_source(env, call.args[0])));
    ASN1_TRY(js::wrap_self(env, call.self, std::make_unique<DecoderRecord>(classify(std::move(bytes)))));
    return call.self;
  });
}

napi_value from_buffer(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto buffer, js::read_buffer_arg(env, call.args[0]));
    const auto bytes = buffer.bytes();
    return instance_of(env, Bytes(bytes.begin(), bytes.end()));
  });
}

// An instance method: the record wrapped in `this`, handed to `Extract`,
// whose failures are those of an operation.
template <Result<napi_value> (*Extract)(napi_env, const DecoderRecord&)>
napi_value method(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<0>(env, info));
    ASN1_TRY_ASSIGN(DecoderRecord * record, js::unwrap<DecoderRecord>(env, call.self));
    return js::operation(Extract(env, *record));
  });
}

// Elements are decoded and converted one at a time, so the first failure
// ends the walk before any later element is decoded.
// The split views the record's bytes, which outlive the call.
Result<napi_value> into_array(napi_env env, const DecoderRecord& record) {
  ASN1_TRY_ASSIGN(SequenceIterator iterator, split_sequence(record.data));
  Nesting nesting;
  NestingLevel sequence_level(nesting);
  ArrayToJs array(static_cast<uint32_t>(iterator.count), record.data.size());
  for (const ByteView item : iterator.items) ASN1_TRY(array.add(classify_view(item), nesting));
  return array.finish(env);
}

Result<napi_value> into_big_int(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_integer_big(record.data)),
               [env](BigInt value) { return js::make_bigint(env, value); });
}

// An empty BIT STRING comes back with no bits and unusedBits 0.
Result<napi_value> into_bit_string(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_bit_string(record.data)), [env](BitStringValue value) {
    value.unused_bits = value.unused_bits.value_or(0);
    return to_js(env, make_object(std::move(value)));
  });
}

Result<napi_value> into_bool(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_boolean(record.data)),
               [env](bool value) { return js::make_bool(env, value); });
}

Result<napi_value> into_buffer(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_octet_string(record.data)),
               [env](Bytes bytes) { return js::make_buffer(env, std::move(bytes)); });
}

Result<napi_value> into_bytes(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_octet_string(record.data)), [env](Bytes bytes) -> Result<napi_value> {
    ASN1_TRY_ASSIGN(napi_value array, js::make_array(env, bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
      ASN1_TRY_ASSIGN(napi_value byte, js::make_uint32(env, bytes[i]));
      ASN1_TRY(js::set_element(env, array, static_cast<uint32_t>(i), byte));
    }
    return array;
  });
}

Result<napi_value> into_context_tag(napi_env env, const DecoderRecord& record) {
  BerReader reader(record.data);
  Nesting nesting;
  return build(or_malformed(read_context(reader, nesting)),
               [env](ContextValue value) { return to_js(env, make_object(std::move(value))); });
}

// Sub-millisecond digits are dropped toward the earlier instant; the date
// parser's own messages reach JavaScript.
Result<napi_value> into_date(napi_env env, const DecoderRecord& record) {
  return build(read_time(record.data), [env](TimeValue time) { return js::make_date(env, time.value); });
}

Result<napi_value> into_integer(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_integer_i64(record.data)),
               [env](int64_t value) { return js::make_int64(env, value); });
}

Result<napi_value> into_oid(napi_env env, const DecoderRecord& record) {
  return build(or_malformed(read_object_identifier(record.data)),
               [env](OidValue value) { return to_js(env, make_object(std::move(value))); });
}

Result<napi_value> into_string(napi_env env, const DecoderRecord& record) {
  return build(read_character_string(record.data, record.tag, record.tag_class),
               [env](std::string text) { return js::make_string(env, text); });
}

// clang-format off: one method a line, in registration order.
constexpr js::MethodSpec kDecoderMethods[] = {
    {"fromBase64", from_text<base64_decode>, true}, {"fromBuffer", from_buffer, true},
    {"fromHex", from_text<hex_decode>, true},       {"intoArray", method<into_array>, false},
    {"intoBigInt", method<into_big_int>, false},    {"intoBitString", method<into_bit_string>, false},
    {"intoBool", method<into_bool>, false},         {"intoBuffer", method<into_buffer>, false},
    {"intoBytes", method<into_bytes>, false},       {"intoContextTag", method<into_context_tag>, false},
    {"intoDate", method<into_date>, false},         {"intoInteger", method<into_integer>, false},
    {"intoOid", method<into_oid>, false},           {"intoString", method<into_string>, false},
};
// clang-format on

}  // namespace

const js::ClassSpec kASN1DecoderClass = {"ASN1Decoder", "ASN1Decoder", constructor, kDecoderMethods};

}  // namespace asn1::addon
