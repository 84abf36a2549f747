// JavaScript values to DER: the JavaScript reader (read_value.js) walks the
// value and writes a program, which native code checks and writes as DER.
#include "addon/from_js.hpp"

#include <array>

#include "bridge/kept_octets.hpp"
#include "bridge/value_program.hpp"
#include "core/limits.hpp"
#include "core/text.hpp"
#include "napi/call.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"
#include "read_value_js.hpp"

namespace asn1::addon {
namespace {

using bridge::JsType;

// The reader records types as JsType, which numbers them as Node-API does.
constexpr bool same_type(JsType recorded, napi_valuetype host) { return static_cast<int>(recorded) == host; }
static_assert(same_type(JsType::Undefined, napi_undefined) && same_type(JsType::Null, napi_null) &&
              same_type(JsType::Boolean, napi_boolean) && same_type(JsType::Number, napi_number) &&
              same_type(JsType::String, napi_string) && same_type(JsType::Symbol, napi_symbol) &&
              same_type(JsType::Object, napi_object) && same_type(JsType::Function, napi_function) &&
              same_type(JsType::External, napi_external) && same_type(JsType::BigInt, napi_bigint));

// The reader is the second script compiled into each environment.
constexpr size_t kReaderSlot = 1;

// The octets of a Uint8Array the reader made; anything else is a corrupt program.
Result<std::span<const uint8_t>> uint8_array_bytes(napi_env env, napi_value array) {
  ASN1_TRY_ASSIGN(const auto view, js::typed_array_elements<uint8_t>(env, array));
  if (!view) return bridge::corrupt_program();
  return std::span<const uint8_t>(*view);
}

// The program in the block the reader gave back, after the four octets of
// its length (little-endian); a length past the block is a corrupt program.
Result<std::span<const uint8_t>> program_in(napi_env env, napi_value block) {
  constexpr size_t kHeader = 4;
  ASN1_TRY_ASSIGN(const auto bytes, uint8_array_bytes(env, block));
  if (bytes.size() < kHeader) return bridge::corrupt_program();
  const size_t length =
      size_t{bytes[0]} | size_t{bytes[1]} << 8 | size_t{bytes[2]} << 16 | size_t{bytes[3]} << 24;
  if (length > bytes.size() - kHeader) return bridge::corrupt_program();
  return bytes.subspan(kHeader, length);
}

// verify(block, start, end): whether the node between the offsets stands;
// for an identifier that stands, the number that names it, when it has one.
napi_value verify(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<3>(env, info));
    ASN1_TRY_ASSIGN(auto program, uint8_array_bytes(env, call.args[0]));
    uint32_t start = 0, end = 0;
    ASN1_TRY(js::check(napi_get_value_uint32(env, call.args[1], &start)));
    ASN1_TRY(js::check(napi_get_value_uint32(env, call.args[2], &end)));
    if (start > end || end > program.size()) return HostError{status::kInvalidArg, "node out of range"};
    const auto check = bridge::check_value_node(program.subspan(start, end - start));
    if (check.oid_ref) return js::make_uint32(env, *check.oid_ref);
    return js::make_bool(env, check.stands);
  });
}

// propertyNames(object): every enumerable string key, own and inherited, in
// the host's order; a trap's exception propagates.
napi_value property_names(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    return js::call_out<napi_value>({}, napi_get_property_names, env, call.args[0]);
  });
}

// The conversions open on this thread, innermost last.
thread_local std::vector<DerConversion*> open_conversions;

// Copies `bytes` into a Buffer of its own, lent to the innermost conversion.
Result<void> lend(napi_env env, std::span<const uint8_t> bytes) {
  DerConversion* const conversion = DerConversion::innermost();
  if (!conversion) return bridge::corrupt_program();
  ASN1_TRY_ASSIGN(napi_value copy, js::make_buffer(env, bytes));
  ASN1_TRY_ASSIGN(auto buffer, js::BorrowedBuffer::borrow(env, copy));
  ASN1_TRY_ASSIGN(const size_t kept, bridge::lend_for_conversion(buffer.bytes()));
  conversion->lend({kept, std::move(buffer)});
  return {};
}

// keep(view): copies the view's octets as they are now, for the tree of the
// innermost conversion.
napi_value keep(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto bytes, uint8_array_bytes(env, call.args[0]));
    ASN1_TRY(bytes.size() >= kLentFrom ? lend(env, bytes) : bridge::keep_for_conversion(bytes));
    return js::make_undefined(env);
  });
}

Result<napi_value> make_function(napi_env env, const char* name, napi_callback callback) {
  napi_value function;
  ASN1_TRY(js::check(napi_create_function(env, name, NAPI_AUTO_LENGTH, callback, nullptr, &function)));
  return function;
}

// The names of the string kinds that accept every text, which the reader
// need not have checked.
Result<napi_value> any_text_kind_names(napi_env env) {
  napi_value names;
  ASN1_TRY(js::check(napi_create_array(env, &names)));
  uint32_t count = 0;
  for (const auto& kind : string_kinds()) {
    if (kind.accepts) continue;
    napi_value name;
    ASN1_TRY(js::check(napi_create_string_utf8(env, kind.name.data(), kind.name.size(), &name)));
    ASN1_TRY(js::check(napi_set_element(env, names, count++, name)));
  }
  return names;
}

}  // namespace

Result<void> install_from_js(napi_env env) {
  std::array<napi_value, 7> setup;
  ASN1_TRY_ASSIGN(setup[0], js::make_int64(env, static_cast<int64_t>(kMaxDepth)));
  ASN1_TRY_ASSIGN(setup[1], js::make_int64(env, bridge::kMinDateMillis));
  ASN1_TRY_ASSIGN(setup[2], js::make_int64(env, bridge::kMaxDateMillis));
  ASN1_TRY_ASSIGN(setup[3], make_function(env, "verify", verify));
  ASN1_TRY_ASSIGN(setup[4], make_function(env, "propertyNames", property_names));
  ASN1_TRY_ASSIGN(setup[5], make_function(env, "keep", keep));
  ASN1_TRY_ASSIGN(setup[6], any_text_kind_names(env));
  ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kReadValueSource, setup));
  if (slot != kReaderSlot) return HostError{status::kGenericFailure, "value reader compiled out of order"};
  return {};
}

void EncodedValue::copy_to(uint8_t* out) const { bridge::fill_gaps(der, gaps, kept.views, out); }

Result<napi_value> value_reader(napi_env env) { return js::script_function(env, kReaderSlot); }

DerConversion::DerConversion() { open_conversions.push_back(this); }

DerConversion::~DerConversion() { open_conversions.pop_back(); }

DerConversion* DerConversion::innermost() {
  return open_conversions.empty() ? nullptr : open_conversions.back();
}

Result<std::optional<EncodedValue>> DerConversion::write(napi_env env, napi_value block) {
  ASN1_TRY_ASSIGN(auto bytes, program_in(env, block));
  std::span<const bridge::Gap> gaps;
  ASN1_TRY_ASSIGN(auto written,
                  bridge::encode_value_program(bytes, kept_.kept(), bridge::KeptOctets::LeftOut, gaps));
  if (written.refusal) return std::optional<EncodedValue>();
  return std::optional<EncodedValue>(EncodedValue{written.der, gaps, kept_.take(), std::move(lent_)});
}

}  // namespace asn1::addon
