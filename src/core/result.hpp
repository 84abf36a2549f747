// Result<T>: a value or one Failure. Failures are values in the core; only
// the Node-API callbacks turn them into thrown JavaScript errors.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

#include "core/error.hpp"

namespace asn1 {

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  Result(Failure failure) : value_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
  Result(ErrorKind kind) : Result(Failure(kind)) {}    // NOLINT
  Result(HostError host) : Result(Failure(std::move(host))) {}  // NOLINT
  Result(ParseError parse) : Result(Failure(parse)) {}  // NOLINT

  bool ok() const { return value_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(value_); }
  const T& value() const& { return std::get<0>(value_); }
  T&& value() && { return std::get<0>(std::move(value_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  const Failure& failure() const& { return std::get<1>(value_); }
  Failure&& failure() && { return std::get<1>(std::move(value_)); }

 private:
  std::variant<T, Failure> value_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT
  Result(ErrorKind kind) : Result(Failure(kind)) {}  // NOLINT
  Result(HostError host) : Result(Failure(std::move(host))) {}  // NOLINT
  Result(ParseError parse) : Result(Failure(parse)) {}  // NOLINT

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const& { return *failure_; }
  Failure&& failure() && { return std::move(*failure_); }

 private:
  std::optional<Failure> failure_;
};

// Propagates a failed Result out of the enclosing function.
#define ASN1_TRY(expr)                                  \
  do {                                                  \
    auto&& asn1_try_result_ = (expr);                   \
    if (!asn1_try_result_.ok())                         \
      return std::move(asn1_try_result_).failure();     \
  } while (0)

}  // namespace asn1
