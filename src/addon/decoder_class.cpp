// The ASN1Decoder class: each instance keeps its bytes, set once and never
// changed, in its class's instance store; each extraction method classifies
// them into a record, runs its step (bridge/decoder_steps) on the record and
// builds the JavaScript value of what the step gives. Classifying again
// costs less than a wrapped native object, whose finalizer the collector
// must run.
#include "addon/decoder_class.hpp"

#include "addon/byte_sources.hpp"
#include "addon/exports.hpp"
#include "addon/instance_store.hpp"
#include "addon/to_js.hpp"
#include "bridge/decoder_steps.hpp"
#include "core/classify.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The record of the bytes `self` keeps, a string's copied into `copy`; the
// unwrap failure for anything that is no instance.
Result<RecordView> record_of(napi_env env, napi_value self, Bytes& copy) {
  ASN1_TRY_ASSIGN(napi_value bytes, kept(env, InstanceStore::Decoder, self));
  ASN1_TRY_ASSIGN(napi_valuetype type, js::type_of(env, bytes));
  if (type == napi_undefined) return js::unwrap_failure<DecoderRecord>();
  ASN1_TRY_ASSIGN(const auto octets, kept_octets(env, bytes, type, copy));
  return classify_view(octets);
}

// The bytes a factory's instance keeps: those of the record a text rule
// made, or those `Make` found in place.
std::span<const uint8_t> bytes_of(const DecoderRecord& record) { return record.data; }
std::span<const uint8_t> bytes_of(std::span<const uint8_t> bytes) { return bytes; }

// A static factory: its argument read by `Read`, its bytes found by `Make`
// and copied once, into the instance's store.
template <auto Read, auto Make>
napi_value factory(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto argument, Read(env, call.args[0]));
    ASN1_TRY_ASSIGN(const auto made, Result(Make(argument)));
    ASN1_TRY_ASSIGN(napi_value kept_value, keep_octets(env, bytes_of(made)));
    return stamp(env, InstanceStore::Decoder, nullptr, kept_value);
  });
}

// fromBuffer's bytes are the Buffer's, which the borrow holds until they are kept.
std::span<const uint8_t> from_buffer(const js::BorrowedBuffer& buffer) { return buffer.bytes(); }

napi_value constructor(napi_env env, napi_callback_info info) {
  // A factory is creating the object and stamps it itself.
  if (js::constructing_natively()) return nullptr;
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto source, js::operation(view_byte_source(env, call.args[0])));
    ASN1_TRY_ASSIGN(napi_value kept_value, keep_octets(env, source.bytes()));
    ASN1_TRY(stamp(env, InstanceStore::Decoder, call.self, kept_value));
    return call.self;
  });
}

// What a step gives, built by `Build`, or the step's failure.
template <auto Step, auto Build>
Result<napi_value> extract(napi_env env, const RecordView& record) {
  auto value = Step(record);
  if (!value) return std::move(value).failure();
  return Build(env, std::move(*value));
}

Result<napi_value> to_object(napi_env env, const ASN1Data& node) { return to_js(env, node); }

Result<napi_value> to_byte_numbers(napi_env env, const Bytes& bytes) {
  ASN1_TRY_ASSIGN(napi_value array, js::make_array(env, bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASN1_TRY_ASSIGN(napi_value byte, js::make_uint32(env, bytes[i]));
    ASN1_TRY(js::set_element(env, array, static_cast<uint32_t>(i), byte));
  }
  return array;
}

// intoArray writes all its elements into one program before any of them
// becomes a JavaScript value.
Result<napi_value> into_array(napi_env env, const RecordView& record) {
  FlatProgram program(record.data.size());
  ASN1_TRY(bridge::into_array(record, program));
  return program_to_js(env, program);
}

// An instance method: the record of `this`, handed to `Extract`, whose
// failures are those of an operation. The record views the environment's
// lent octets, or a large instance's own ArrayBuffer: no JavaScript reaches
// either, and the instance, which holds the ArrayBuffer, outlives the call.
template <Result<napi_value> (*Extract)(napi_env, const RecordView&)>
napi_value method(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<0>(env, info));
    js::LentOctets copy(env);
    ASN1_TRY_ASSIGN(const RecordView record, record_of(env, call.self, copy.buffer()));
    return js::operation(Extract(env, record));
  });
}

using namespace bridge;

// clang-format off: one method a line, in registration order.
constexpr js::MethodSpec kDecoderMethods[] = {
    {"fromBase64", factory<js::read_string_arg, decoder_from_base64>, true},
    {"fromBuffer", factory<js::read_buffer_arg, from_buffer>, true},
    {"fromHex", factory<js::read_string_arg, decoder_from_hex>, true},
    {"intoArray", method<into_array>, false},
    {"intoBigInt", method<extract<into_big_int, js::make_bigint>>, false},
    {"intoBitString", method<extract<into_bit_string, to_object>>, false},
    {"intoBool", method<extract<into_bool, js::make_bool>>, false},
    {"intoBuffer", method<extract<into_octets, js::make_buffer>>, false},
    {"intoBytes", method<extract<into_octets, to_byte_numbers>>, false},
    {"intoContextTag", method<extract<into_context_tag, to_object>>, false},
    {"intoDate", method<extract<into_date, js::make_date>>, false},
    {"intoInteger", method<extract<into_integer, js::make_int64>>, false},
    {"intoOid", method<extract<into_oid, to_object>>, false},
    {"intoString", method<extract<into_string, js::make_string>>, false},
};
// clang-format on

}  // namespace

const js::ClassSpec kASN1DecoderClass = {"ASN1Decoder", "ASN1Decoder", constructor, kDecoderMethods};

}  // namespace asn1::addon
