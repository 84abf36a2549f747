// Reading JavaScript values into native ones and building results, each
// failure carrying its Node-API status and message.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/bigint.hpp"
#include "core/datetime.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::js {

// Text reading: the UTF-8 form of a JavaScript string.
[[nodiscard]] Result<std::string> read_text(napi_env env, napi_value value);
// The characters of a one-byte string, as octets, into `octets`.
[[nodiscard]] Result<void> read_latin1_string(napi_env env, napi_value value, Bytes& octets);
// The same into the front of `buffer`, which grows to hold them and never
// shrinks, so that a buffer kept from call to call takes them in one host
// call; returns where they lie.
[[nodiscard]] Result<std::span<const uint8_t>> copy_latin1_string(napi_env env, napi_value value,
                                                                   Bytes& buffer);

// The environment's buffer for octets copied out of its values, lent for as
// long as this lives and then handed back, unless it has grown past
// kScratchSize. A call made during the loan (by JavaScript the lender runs)
// finds no buffer there and gets one of its own.
class LentOctets {
 public:
  explicit LentOctets(napi_env env);
  ~LentOctets();
  LentOctets(const LentOctets&) = delete;
  LentOctets& operator=(const LentOctets&) = delete;

  Bytes& buffer() { return buffer_; }

 private:
  Bytes& home_;
  Bytes buffer_;
};

// The bytes of a Buffer read in place, kept alive by a reference until the
// borrow ends.
class BorrowedBuffer {
 public:
  static Result<BorrowedBuffer> borrow(napi_env env, napi_value buffer);
  BorrowedBuffer(BorrowedBuffer&& other) noexcept;
  BorrowedBuffer& operator=(BorrowedBuffer&&) = delete;
  ~BorrowedBuffer();
  std::span<const uint8_t> bytes() const { return bytes_; }
  // The Buffer borrowed.
  [[nodiscard]] Result<napi_value> buffer() const;

 private:
  BorrowedBuffer(napi_env env, napi_ref ref, std::span<const uint8_t> bytes)
      : env_(env), ref_(ref), bytes_(bytes) {}
  napi_env env_;
  napi_ref ref_;
  std::span<const uint8_t> bytes_;
};

// InvalidArg "Expected a Buffer value" unless napi_is_buffer holds, then a borrow.
[[nodiscard]] Result<BorrowedBuffer> read_buffer_arg(napi_env env, napi_value value);

// Memory read in place, valid while no JavaScript runs: the octets of an
// ArrayBuffer (none when it is detached), and the elements of a Uint8Array
// (a Buffer included) or a Uint32Array, nothing for a value of any other type.
[[nodiscard]] Result<std::span<const uint8_t>> arraybuffer_octets(napi_env env, napi_value value);
template <typename T>
[[nodiscard]] Result<std::optional<std::span<T>>> typed_array_elements(napi_env env, napi_value value);
// Result builders.
[[nodiscard]] Result<napi_value> make_bigint(napi_env env, const BigInt& value);
[[nodiscard]] Result<napi_value> make_bigint_u64(napi_env env, uint64_t value);
// A Buffer holding a copy of the bytes, whatever their size, in memory the
// collector frees: the finalizer of an external buffer runs only once the
// event loop turns, so a synchronous loop would hold every one it made.
[[nodiscard]] Result<napi_value> make_buffer(napi_env env, std::span<const uint8_t> bytes);

// An ArrayBuffer of its own holding a copy of the bytes.
[[nodiscard]] Result<napi_value> make_arraybuffer(napi_env env, std::span<const uint8_t> bytes);
// A new ArrayBuffer of `size` octets and its memory, which `fill(uint8_t*)`
// writes whole: large ones are not zeroed first.
[[nodiscard]] Result<std::pair<napi_value, uint8_t*>> new_arraybuffer(napi_env env, size_t size);
template <typename Fill>
[[nodiscard]] Result<napi_value> make_arraybuffer(napi_env env, size_t size, Fill&& fill) {
  ASN1_TRY_ASSIGN(const auto created, new_arraybuffer(env, size));
  if (size != 0) fill(created.second);
  return created.first;
}
[[nodiscard]] Result<napi_value> make_string(napi_env env, std::string_view text);
// A one-byte string whose characters are the octets.
[[nodiscard]] Result<napi_value> make_latin1_string(napi_env env, std::span<const uint8_t> bytes);
// ASCII text as a one-byte string, which V8 copies without decoding it.
[[nodiscard]] Result<napi_value> make_ascii_string(napi_env env, std::string_view text);
[[nodiscard]] Result<napi_value> make_int64(napi_env env, int64_t value);
[[nodiscard]] Result<napi_value> make_uint32(napi_env env, uint32_t value);
[[nodiscard]] Result<napi_value> make_bool(napi_env env, bool value);
[[nodiscard]] Result<napi_value> make_null(napi_env env);
[[nodiscard]] Result<napi_value> make_undefined(napi_env env);
[[nodiscard]] Result<napi_value> make_date(napi_env env, const DateTime& time);
[[nodiscard]] Result<napi_value> make_array(napi_env env, size_t length);
[[nodiscard]] Result<void> set_element(napi_env env, napi_value array, uint32_t index, napi_value value);
[[nodiscard]] Result<napi_value> make_object(napi_env env);

}  // namespace asn1::js
