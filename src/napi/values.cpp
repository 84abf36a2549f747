/*
 * Moves values across the Node-API boundary in both directions. Readers either copy a string's
 * characters into native memory or give a view of memory that JavaScript owns, and such a view is
 * good only while its owner stays alive and attached. Builders make a new value from native data
 * and return its handle. Failures come back as a Result with the call's status, and nothing here
 * throws into JavaScript itself.
 */
#include "napi/values.hpp"

#include <cmath>
#include <memory>
#include <type_traits>

#include "core/streaming_copy.hpp"
#include "napi/call.hpp"
#include "napi/classes.hpp"
#include "napi/status.hpp"

namespace asn1::js {
namespace {

// ArrayBuffers from this size on are taken from a Buffer: the host fills
// the memory of an ArrayBuffer it makes with zeros, not that of a Buffer,
// and the caller writes all of it anyway.
constexpr size_t kUnfilledFrom = 64 * 1024;

}  // namespace

Result<std::string> read_text(napi_env env, napi_value value) {
  // With a null buffer the host only reports the length in UTF-8 octets, terminator not counted.
  ASN1_TRY_ASSIGN(size_t length, call_out<size_t>({}, napi_get_value_string_utf8, env, value, nullptr, 0));
  std::string text(length, '\0');
  // The host is told of length + 1 because it ends the text with a null, which lands on the
  // string's own terminator. Passing length alone would lose the last character.
  ASN1_TRY_ASSIGN(size_t written,
                  call_out<size_t>({}, napi_get_value_string_utf8, env, value, text.data(), length + 1));
  text.resize(written);
  return text;
}

Result<void> read_latin1_string(napi_env env, napi_value value, Bytes& octets) {
  ASN1_TRY_ASSIGN(const auto copied, copy_latin1_string(env, value, octets));
  // The copy lies at the front of octets itself, so cutting to its size drops the terminator and
  // any leftover tail without moving a character.
  octets.resize(copied.size());
  return {};
}

Result<std::span<const uint8_t>> copy_latin1_string(napi_env env, napi_value value, Bytes& buffer) {
  const auto copy = [&]() {
    return call_out<size_t>({}, napi_get_value_string_latin1, env, value,
                            reinterpret_cast<char*>(buffer.data()), buffer.size());
  };
  // The host writes a terminator after what fits, so a string that leaves
  // room for it is whole.
  if (buffer.size() > 1) {
    ASN1_TRY_ASSIGN(const size_t written, copy());
    // A result that fills the buffer may be whole or cut short. With 8 octets of room, 6
    // characters written prove the string ended (7 < 8), but 7 could also be the start of a longer
    // one, so that case is measured below.
    if (written + 1 < buffer.size()) return std::span<const uint8_t>(buffer.data(), written);
  }
  ASN1_TRY_ASSIGN(size_t length, call_out<size_t>({}, napi_get_value_string_latin1, env, value, nullptr, 0));
  // Reached only when length + 1 is at least the present size, so this resize never shrinks the
  // buffer.
  buffer.resize(length + 1);
  ASN1_TRY_ASSIGN(const size_t written, copy());
  return std::span<const uint8_t>(buffer.data(), written);
}

// The order of the members matters: home_ is declared before buffer_, so it is already bound when
// the buffer is moved out of it.
LentOctets::LentOctets(napi_env env) : home_(env_state(env).octets), buffer_(std::move(home_)) {}

LentOctets::~LentOctets() {
  // Judged by capacity, not size, since capacity is the memory that would stay held. After nested
  // loans the outer one ends last, and its buffer replaces the one the inner loan handed back.
  if (buffer_.capacity() <= kScratchSize) home_ = std::move(buffer_);
}

Result<BorrowedBuffer> BorrowedBuffer::borrow(napi_env env, napi_value buffer) {
  void* data = nullptr;
  size_t length = 0;
  ASN1_TRY(
      check(napi_get_buffer_info(env, buffer, &data, &length), "Failed to get Buffer pointer and length"));
  // Taken last, so a failure above leaves no reference to release. The strong reference keeps the
  // Buffer from being collected while bytes_ points into it.
  ASN1_TRY_ASSIGN(napi_ref ref, call_out<napi_ref>("Failed to create reference from Buffer",
                                                   napi_create_reference, env, buffer, 1));
  return BorrowedBuffer(env, ref, {static_cast<const uint8_t*>(data), length});
}

Result<napi_value> BorrowedBuffer::buffer() const {
  return call_out<napi_value>("Failed to get a Buffer from its reference", napi_get_reference_value, env_,
                              ref_);
}

BorrowedBuffer::BorrowedBuffer(BorrowedBuffer&& other) noexcept
    : env_(other.env_), ref_(other.ref_), bytes_(other.bytes_) {
  // The null marks the moved-from object as holding nothing; otherwise both destructors would
  // delete the same reference.
  other.ref_ = nullptr;
}

BorrowedBuffer::~BorrowedBuffer() {
  if (!ref_) return;
  uint32_t count;
  // A destructor has no way to report a failure, so both statuses are dropped.
  napi_reference_unref(env_, ref_, &count);
  napi_delete_reference(env_, ref_);
}

Result<BorrowedBuffer> read_buffer_arg(napi_env env, napi_value value) {
  ASN1_TRY_ASSIGN(bool buffer, call_out<bool>("Failed to validate napi buffer", napi_is_buffer, env, value));
  if (!buffer) return host_error(napi_invalid_arg, "Expected a Buffer value");
  return BorrowedBuffer::borrow(env, value);
}

Result<std::span<const uint8_t>> arraybuffer_octets(napi_env env, napi_value value) {
  void* data = nullptr;
  size_t length = 0;
  ASN1_TRY(check(napi_get_arraybuffer_info(env, value, &data, &length)));
  return octets_at(data, length);
}

template <typename T>
Result<std::optional<std::span<T>>> typed_array_elements(napi_env env, napi_value value) {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, uint32_t>);
  // The element size is enough to choose the kind because the assertion above admits just these
  // two types. A Uint8ClampedArray also has one-octet elements but reports another type, so it
  // gives nothing.
  constexpr napi_typedarray_type kType = sizeof(T) == 1 ? napi_uint8_array : napi_uint32_array;
  ASN1_TRY_ASSIGN(const bool typed, call_out<bool>({}, napi_is_typedarray, env, value));
  if (!typed) return std::optional<std::span<T>>();
  napi_typedarray_type type;
  size_t length = 0;
  void* data = nullptr;
  ASN1_TRY(check(napi_get_typedarray_info(env, value, &type, &length, &data, nullptr, nullptr)));
  if (type != kType) return std::optional<std::span<T>>();
  // The host counts elements, not octets: a Uint32Array over 16 octets gives a span of 4. Without
  // memory the result is an empty span, which differs from the nullopt given for a wrong type.
  return std::optional(std::span<T>(static_cast<T*>(data), data ? length : 0));
}

// The template's body is only in this file, so other files can link to just these two instances.
template Result<std::optional<std::span<uint8_t>>> typed_array_elements(napi_env, napi_value);
template Result<std::optional<std::span<uint32_t>>> typed_array_elements(napi_env, napi_value);

Result<napi_value> make_bigint(napi_env env, const BigInt& value) {
  const auto& words = value.words();
  // The host wants a word pointer even for zero, which has no words.
  static constexpr uint64_t kNoWords = 0;
  const uint64_t* data = words.empty() ? &kNoWords : words.data();
  // The host takes the sign apart from the magnitude, whose 64-bit words run from the least
  // significant up.
  return call_out<napi_value>({}, napi_create_bigint_words, env, value.is_negative() ? 1 : 0, words.size(),
                              data);
}

Result<napi_value> make_bigint_u64(napi_env env, uint64_t value) {
  return call_out<napi_value>({}, napi_create_bigint_uint64, env, value);
}

Result<napi_value> make_buffer(napi_env env, std::span<const uint8_t> bytes) {
  napi_value out;
  void* data = nullptr;
  ASN1_TRY(check(napi_create_buffer(env, bytes.size(), &data, &out), "Failed to create napi buffer"));
  // A Buffer made this way starts with undefined contents, so the copy has to cover all of it
  // before the handle is returned.
  copy_streaming(static_cast<uint8_t*>(data), bytes.data(), bytes.size());
  return out;
}

Result<std::pair<napi_value, uint8_t*>> new_arraybuffer(napi_env env, size_t size) {
  napi_value out;
  void* data = nullptr;
  // 65535 octets still take the plain ArrayBuffer; 65536 go by way of a Buffer and come back with
  // undefined contents, so the caller must write every octet.
  if (size < kUnfilledFrom) {
    ASN1_TRY(check(napi_create_arraybuffer(env, size, &data, &out)));
    return std::pair(out, static_cast<uint8_t*>(data));
  }
  // A Buffer's own ArrayBuffer, exactly `size` long.
  napi_value buffer;
  ASN1_TRY(check(napi_create_buffer(env, size, &data, &buffer)));
  // Only the ArrayBuffer is asked for. The data pointer from the creation is returned with it,
  // which relies on the Buffer starting at offset 0.
  ASN1_TRY(check(napi_get_typedarray_info(env, buffer, nullptr, nullptr, nullptr, &out, nullptr)));
  return std::pair(out, static_cast<uint8_t*>(data));
}

Result<napi_value> make_arraybuffer(napi_env env, std::span<const uint8_t> bytes) {
  // The template skips the fill when the size is 0, so an empty span's pointer is never used.
  return make_arraybuffer(env, bytes.size(),
                          [&](uint8_t* out) { copy_streaming(out, bytes.data(), bytes.size()); });
}

Result<napi_value> make_string(napi_env env, std::string_view text) {
  return call_out<napi_value>("Failed to convert a text into a JavaScript string", napi_create_string_utf8,
                              env, text.data(), text.size());
}

Result<napi_value> make_latin1_string(napi_env env, std::span<const uint8_t> bytes) {
  return call_out<napi_value>("Failed to convert octets into a JavaScript string", napi_create_string_latin1,
                              env, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Result<napi_value> make_ascii_string(napi_env env, std::string_view text) {
  // Each octet becomes one character, so the text has to be pure ASCII: the UTF-8 pair C3 A9 would
  // come out as two characters instead of one.
  return make_latin1_string(env, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

Result<napi_value> make_int64(napi_env env, int64_t value) {
  // A JavaScript number is a double, exact only up to 2^53 in magnitude: 9007199254740993 arrives
  // as 9007199254740992. Values that may be larger need a BigInt.
  return call_out<napi_value>("Failed to convert a 64-bit integer into a JavaScript number",
                              napi_create_int64, env, value);
}

Result<napi_value> make_uint32(napi_env env, uint32_t value) {
  return call_out<napi_value>("Failed to convert a 32-bit integer into a JavaScript number",
                              napi_create_uint32, env, value);
}

Result<napi_value> make_bool(napi_env env, bool value) {
  return call_out<napi_value>("Failed to convert a boolean into a JavaScript boolean", napi_get_boolean, env,
                              value);
}

Result<napi_value> make_null(napi_env env) { return call_out<napi_value>({}, napi_get_null, env); }

Result<napi_value> make_undefined(napi_env env) { return call_out<napi_value>({}, napi_get_undefined, env); }

Result<napi_value> make_date(napi_env env, const DateTime& time) {
  // A JavaScript Date counts milliseconds from the start of 1970 in UTC, so one day after it is
  // 86400000.
  return call_out<napi_value>("Failed to convert a date-time into a JavaScript Date", napi_create_date, env,
                              static_cast<double>(to_unix_millis(time)));
}

Result<napi_value> make_array(napi_env env, size_t length) {
  // The elements are holes until set_element fills them.
  return call_out<napi_value>("Failed to create napi Array", napi_create_array_with_length, env, length);
}

Result<void> set_element(napi_env env, napi_value array, uint32_t index, napi_value value) {
  // The index goes into the message, so a failure at 3 names element `3`.
  return check(napi_set_element(env, array, index, value),
               "Failed to set element with index `" + std::to_string(index) + "`");
}

Result<napi_value> make_object(napi_env env) { return call_out<napi_value>({}, napi_create_object, env); }

}  // namespace asn1::js
