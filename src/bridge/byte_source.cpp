/*
 * Turns text and array elements into bytes, and rewords host failures while keeping their status.
 */
#include "bridge/byte_source.hpp"

#include "core/text.hpp"
#include "core/type_messages.hpp"

namespace asn1::bridge {

Result<Bytes> der_text_bytes(std::string_view text) {
  auto bytes = base64_decode(text);
  // Hex digits are Base64 characters too, so hex text that passes as Base64 is read as Base64.
  // Odd-length text keeps the Base64 failure.
  if (bytes || text.size() % 2 != 0) return bytes;
  return hex_decode(text);
}

Result<uint8_t> element_byte(uint32_t value) {
  if (value <= 255) return static_cast<uint8_t>(value);
  return HostError{status::kGenericFailure,
                   "The 32-bit value " + std::to_string(value) + " does not fit in a byte"};
}

HostError element_failure(const Failure& reading, const Result<JsType>& type) {
  const std::string_view actual = type ? js_type_name(static_cast<int>(type.value())) : "Unknown";
  return with_message(reading, "Failed to convert a value of type " + std::string(actual) + " into a byte");
}

HostError with_message(const Failure& failure, std::string message) {
  const HostError* host = failure.host();
  // A failure that did not come from the host has no status to keep, so it gets the generic one.
  return {host ? host->status : status::kGenericFailure, std::move(message)};
}

}  // namespace asn1::bridge
