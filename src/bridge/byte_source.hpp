// How ASN1toJS and the ASN1Decoder constructor read their input: null,
// Base64 or hex text, an array of byte numbers, a Buffer or an ArrayBuffer.
// The rules are written once over the questions they ask of the host, so
// that the addon asks Node-API and a fuzz target asks a host of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/value_ops.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// The bytes of a byte source for the length of one native call: a Buffer's
// or an ArrayBuffer's read in place (no JavaScript runs to change them), an
// array of numbers copied.
class ByteSourceView {
 public:
  static ByteSourceView borrowed(std::span<const uint8_t> bytes) { return ByteSourceView({}, bytes); }
  static ByteSourceView copied(Bytes bytes) { return ByteSourceView(std::move(bytes), {}); }
  std::span<const uint8_t> bytes() const { return copy_.empty() ? borrowed_ : copy_; }
  // The bytes as an owned vector, copied only when borrowed.
  Bytes take() && { return copy_.empty() ? Bytes(borrowed_.begin(), borrowed_.end()) : std::move(copy_); }

 private:
  ByteSourceView(Bytes copy, std::span<const uint8_t> borrowed)
      : copy_(std::move(copy)), borrowed_(borrowed) {}
  Bytes copy_;
  std::span<const uint8_t> borrowed_;
};

// The bytes of ASN1toJS's text: Base64 first, hexadecimal only for an
// even-length text that Base64 refuses; UnknownStringFormat otherwise.
[[nodiscard]] Result<Bytes> der_text_bytes(std::string_view text);

// The byte of an array element whose 32-bit reading is `value`;
// GenericFailure "The 32-bit value {value} does not fit in a byte" past 255.
[[nodiscard]] Result<uint8_t> element_byte(uint32_t value);

// The failure of an element the host could not read as a 32-bit number,
// with the host's status and the element's type, if the host told it.
[[nodiscard]] HostError element_failure(const Failure& reading, const Result<JsType>& type);

// The host's failure with the rules' own message.
[[nodiscard]] HostError with_message(const Failure& failure, std::string message);

// A Host answers, for its Value type, each failure a HostError with the
// status of the failing call and no message:
//   Result<JsType> type_of(Value)          Result<bool> is_array(Value), is_buffer(Value)
//   Result<uint32_t> array_length(Value)   Result<Value> element(Value, uint32_t index)
//   Result<uint32_t> uint32_of(Value)      Result<std::string> text_of(Value)
//   Result<std::span<const uint8_t>> buffer_bytes(Value), arraybuffer_bytes(Value)
// The last fails for a value that is not an ArrayBuffer.

// An array of numbers 0..255, copied.
template <typename Host, typename Value>
[[nodiscard]] Result<Bytes> read_byte_array(Host& host, Value array) {
  auto length = host.array_length(array);
  if (!length) return with_message(length.failure(), "Failed to get Array length");
  Bytes bytes;
  bytes.reserve(*length);
  for (uint32_t i = 0; i < *length; ++i) {
    auto element = host.element(array, i);
    if (!element)
      return with_message(element.failure(), "Failed to get element with index `" + std::to_string(i) + "`");
    auto value = host.uint32_of(*element);
    if (!value) return element_failure(value.failure(), host.type_of(*element));
    ASN1_TRY_ASSIGN(uint8_t byte, element_byte(*value));
    bytes.push_back(byte);
  }
  return bytes;
}

// An array of numbers 0..255, a Buffer or an ArrayBuffer, read as above;
// any other value fails as the ArrayBuffer reading does.
template <typename Host, typename Value>
[[nodiscard]] Result<ByteSourceView> view_byte_source(Host& host, Value value) {
  ASN1_TRY_ASSIGN(JsType type, host.type_of(value));
  std::span<const uint8_t> bytes;
  if (type == JsType::Object) {
    ASN1_TRY_ASSIGN(bool array, host.is_array(value));
    if (array) {
      ASN1_TRY_ASSIGN(Bytes copy, read_byte_array(host, value));
      return ByteSourceView::copied(std::move(copy));
    }
    ASN1_TRY_ASSIGN(bool buffer, host.is_buffer(value));
    if (buffer) {
      ASN1_TRY_ASSIGN(bytes, host.buffer_bytes(value));
      return ByteSourceView::borrowed(bytes);
    }
  }
  ASN1_TRY_ASSIGN(bytes, host.arraybuffer_bytes(value));
  return ByteSourceView::borrowed(bytes);
}

// The DER that ASN1toJS decodes: two octets 05 00 for null, the text rule
// above for a string, a byte source otherwise.
template <typename Host, typename Value>
[[nodiscard]] Result<ByteSourceView> view_der_source(Host& host, Value value) {
  ASN1_TRY_ASSIGN(JsType type, host.type_of(value));
  if (type == JsType::Null) return ByteSourceView::copied(Bytes{0x05, 0x00});
  if (type != JsType::String) return view_byte_source(host, value);
  ASN1_TRY_ASSIGN(std::string text, host.text_of(value));
  ASN1_TRY_ASSIGN(Bytes bytes, der_text_bytes(text));
  return ByteSourceView::copied(std::move(bytes));
}

}  // namespace asn1::bridge
