// The failure vocabulary of the module: error kinds, Node-API status names,
// host errors and the operation error that every core routine returns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace asn1 {

// The module's own closed set of failures; the order and texts are fixed.
enum class ErrorKind : uint8_t {
  UnknownJsArgument,
  UnknownObject,
  UnknownFieldProperty,
  UnknownOid,
  UnknownStringFormat,
  UnknownDateFormat,
  UknownContext,
  MalformedData,
  InvalidBitString,
  InvalidStringEncoding,
  InvalidUtcTime,
  InvalidSimpleTypesOnly,
  InvalidContextNonSequence,
  InvalidDataEncoding,
};

struct ErrorKindText {
  std::string_view name;
  std::string_view message;
};

inline constexpr std::array<ErrorKindText, 14> kErrorKinds = {{
    {"UnknownJsArgument", "Unable to handle this JS input type"},
    {"UnknownObject", "Unable to handle this object"},
    {"UnknownFieldProperty", "Unable to handle this objects type field"},
    {"UnknownOid", "Unable to handle this OID"},
    {"UnknownStringFormat", "The provided string is of an unknown format"},
    {"UnknownDateFormat", "The provided date is of an unknown format"},
    {"UknownContext", "The provided context is of an unknown format"},
    {"MalformedData", "The provided ASN1 data is malformed and cannot be decoded"},
    {"InvalidBitString", "Cannot decode bit string"},
    {"InvalidStringEncoding", "Invalid string for ASN.1 encoding"},
    {"InvalidUtcTime", "Invalid UTC time"},
    {"InvalidSimpleTypesOnly", "Can only handle Universal simple types for this operation"},
    {"InvalidContextNonSequence", "Context data must be a sequence"},
    {"InvalidDataEncoding", "Could not encode provided data into ASN.1 format"},
}};

constexpr std::string_view error_kind_name(ErrorKind kind) {
  return kErrorKinds[static_cast<size_t>(kind)].name;
}
constexpr std::string_view error_kind_message(ErrorKind kind) {
  return kErrorKinds[static_cast<size_t>(kind)].message;
}

// Node-API status values keep their raw numbers (napi_status 0..22); any
// other raw value is shown as "Unknown". Named here so the core can carry
// them without including a Node-API header.
namespace status {
inline constexpr int kOk = 0;
inline constexpr int kInvalidArg = 1;
inline constexpr int kObjectExpected = 2;
inline constexpr int kStringExpected = 3;
inline constexpr int kNumberExpected = 6;
inline constexpr int kBooleanExpected = 7;
inline constexpr int kArrayExpected = 8;
inline constexpr int kGenericFailure = 9;
inline constexpr int kPendingException = 10;
inline constexpr int kBigintExpected = 17;
inline constexpr int kDateExpected = 18;
inline constexpr int kNoExternalBuffersAllowed = 22;
}  // namespace status

inline constexpr std::array<std::string_view, 23> kStatusNames = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

constexpr std::string_view status_name(int raw) {
  return raw >= 0 && raw < static_cast<int>(kStatusNames.size()) ? kStatusNames[raw] : "Unknown";
}

// A failure reported by the binding layer: a Node-API status and a message.
struct HostError {
  int status = status::kGenericFailure;
  std::string message;

  // "Status, message", or the status name alone when the message is empty.
  std::string display() const;
};

// Integer and date-time parsing failures keep the texts callers already know.
enum class ParseError : uint8_t {
  Empty,
  InvalidDigit,
  PosOverflow,
  OutOfRange,
  Impossible,
  NotEnough,
  Invalid,
  TooShort,
  TooLong,
};

inline constexpr std::array<std::string_view, 9> kParseErrorMessages = {
    "cannot parse integer from empty string",
    "invalid digit found in string",
    "number too large to fit in target type",
    "input is out of range",
    "no possible date and time matching input",
    "input is not enough for unique date and time",
    "input contains invalid characters",
    "premature end of input",
    "trailing input",
};

constexpr std::string_view parse_error_message(ParseError error) {
  return kParseErrorMessages[static_cast<size_t>(error)];
}

// What an operation returns on failure: exactly one of an error kind, a
// host error met while it ran, or a parsing failure.
class Failure {
 public:
  Failure(ErrorKind kind) : value_(kind) {}             // NOLINT: implicit by design
  Failure(HostError host) : value_(std::move(host)) {}  // NOLINT
  Failure(ParseError parse) : value_(parse) {}          // NOLINT

  bool is_kind(ErrorKind kind) const {
    auto* held = std::get_if<ErrorKind>(&value_);
    return held && *held == kind;
  }
  const ErrorKind* kind() const { return std::get_if<ErrorKind>(&value_); }
  const HostError* host() const { return std::get_if<HostError>(&value_); }
  const ParseError* parse() const { return std::get_if<ParseError>(&value_); }

  // The text that reaches JavaScript.
  std::string display() const;

 private:
  std::variant<ErrorKind, HostError, ParseError> value_;
};

// A failure met inside an operation: a host error keeps its text but reaches
// JavaScript under the code GenericFailure. A pending exception stays one.
[[nodiscard]] Failure operation_failure(Failure failure);

// What a failure is thrown as: a host error with its own status, any other
// failure with GenericFailure and its display text.
[[nodiscard]] HostError thrown_error(const Failure& failure);

}  // namespace asn1
