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
  Result(T value) : value_(std::in_place_index<0>, std::move(value)) {}            // NOLINT
  Result(Failure failure) : value_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
  Result(ErrorKind kind) : Result(Failure(kind)) {}                                // NOLINT
  Result(HostError host) : Result(Failure(std::move(host))) {}                     // NOLINT
  Result(ParseError parse) : Result(Failure(parse)) {}                             // NOLINT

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
  Result(Failure failure) : failure_(std::move(failure)) {}     // NOLINT
  Result(ErrorKind kind) : Result(Failure(kind)) {}             // NOLINT
  Result(HostError host) : Result(Failure(std::move(host))) {}  // NOLINT
  Result(ParseError parse) : Result(Failure(parse)) {}          // NOLINT

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Failure& failure() const& { return *failure_; }
  Failure&& failure() && { return std::move(*failure_); }

 private:
  std::optional<Failure> failure_;
};

// Propagates a failed Result out of the enclosing function.
#define ASN1_TRY(expr)                                                        \
  do {                                                                        \
    auto&& asn1_try_result_ = (expr);                                         \
    if (!asn1_try_result_.ok()) return std::move(asn1_try_result_).failure(); \
  } while (0)

// Declares `lhs` from the value of a Result, or propagates its failure:
// ASN1_TRY_ASSIGN(napi_value key, strings.get(JsText::Type));
#define ASN1_TRY_ASSIGN(lhs, expr) ASN1_TRY_ASSIGN_AT(lhs, expr, ASN1_TRY_CONCAT(asn1_try_value_, __LINE__))
#define ASN1_TRY_CONCAT(a, b) ASN1_TRY_CONCAT_IMPL(a, b)
#define ASN1_TRY_CONCAT_IMPL(a, b) a##b
#define ASN1_TRY_ASSIGN_AT(lhs, expr, tmp)        \
  auto tmp = (expr);                              \
  if (!tmp.ok()) return std::move(tmp).failure(); \
  lhs = std::move(tmp).value()

}  // namespace asn1
