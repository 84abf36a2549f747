#include "addon/instance_store.hpp"

#include <vector>

#include "addon/decoder_class.hpp"
#include "addon/encoder_class.hpp"
#include "addon/from_js.hpp"
#include "instance_store_js.hpp"
#include "napi/call.hpp"
#include "napi/classes.hpp"
#include "napi/script.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// construct(Class): an instance of the class, its constructor told to return at once.
napi_value construct(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    const js::NativeConstruction constructing;
    return js::call_out<napi_value>({}, napi_new_instance, env, call.args[0], size_t{0}, nullptr);
  });
}

// Compiles the store of T's class into the slots of `store`, with the
// reader and the writer of its values, if any.
template <typename T>
Result<void> install_store(napi_env env, InstanceStore store, std::span<const napi_value> reading) {
  std::vector<napi_value> setup(2);
  ASN1_TRY_ASSIGN(setup[0], js::class_constructor<T>(env));
  ASN1_TRY(
      js::check(napi_create_function(env, "construct", NAPI_AUTO_LENGTH, construct, nullptr, &setup[1])));
  setup.insert(setup.end(), reading.begin(), reading.end());
  ASN1_TRY_ASSIGN(const size_t slot, js::compile_script(env, kInstanceStoreSource, setup));
  if (slot != static_cast<size_t>(store))
    return HostError{status::kGenericFailure, "instance store compiled out of order"};
  return {};
}

// The slot of the store's stamp, after that of what an instance keeps.
size_t stamp_slot(InstanceStore store) { return static_cast<size_t>(store) + 1; }

// Octets up to this many are kept as one number: their count times 2^48
// plus the octets read as a big-endian integer, below 2^51 and so exact in a
// double. Making and reading a number costs a fraction of a string, and
// three octets or fewer make a small integer, which allocates nothing.
constexpr size_t kNumberKept = 6;
constexpr int kCountShift = 48;

double packed(std::span<const uint8_t> octets) {
  uint64_t number = uint64_t{octets.size()} << kCountShift;
  for (size_t i = 0; i < octets.size(); i++) number |= uint64_t{octets[i]} << 8 * (octets.size() - 1 - i);
  return static_cast<double>(number);
}

// The octets of a packed number, written to the front of `copy`.
Result<std::span<const uint8_t>> unpacked(napi_env env, napi_value value, Bytes& copy) {
  ASN1_TRY_ASSIGN(const double kept_number, js::call_out<double>({}, napi_get_value_double, env, value));
  const auto number = static_cast<uint64_t>(kept_number);
  const size_t count = number >> kCountShift;
  if (copy.size() < count) copy.resize(count);
  for (size_t i = 0; i < count; i++) copy[i] = static_cast<uint8_t>(number >> 8 * (count - 1 - i));
  return std::span<const uint8_t>(copy.data(), count);
}

}  // namespace

Result<void> install_instance_stores(napi_env env) {
  napi_value reading[2];
  ASN1_TRY_ASSIGN(reading[0], value_reader(env));
  ASN1_TRY_ASSIGN(reading[1], make_der_writer(env));
  ASN1_TRY(install_store<Encoder>(env, InstanceStore::Encoder, reading));
  return install_store<DecoderRecord>(env, InstanceStore::Decoder, {});
}

Result<napi_value> stamp(napi_env env, InstanceStore store, napi_value instance, napi_value value) {
  napi_value arguments[2] = {instance, value};
  if (!instance) {
    ASN1_TRY_ASSIGN(arguments[0], js::make_undefined(env));
  }
  return js::call_script(env, stamp_slot(store), arguments);
}

Result<napi_value> kept(napi_env env, InstanceStore store, napi_value instance) {
  return js::call_script(env, static_cast<size_t>(store), {&instance, 1});
}

Result<napi_value> keep_octets(napi_env env, std::span<const uint8_t> octets) {
  if (octets.size() <= kNumberKept)
    return js::call_out<napi_value>({}, napi_create_double, env, packed(octets));
  if (octets.size() >= kLargeKept) return js::make_arraybuffer(env, octets);
  return js::make_latin1_string(env, octets);
}

Result<std::span<const uint8_t>> kept_octets(napi_env env, napi_value value, napi_valuetype type,
                                             Bytes& copy) {
  if (type == napi_string) return js::copy_latin1_string(env, value, copy);
  if (type == napi_number) return unpacked(env, value, copy);
  return js::arraybuffer_octets(env, value);
}

}  // namespace asn1::addon
