/*
 * Renders failures as text and folds them into host errors, reusing that text as the new message.
 */
#include "core/error.hpp"

namespace asn1 {

std::string HostError::display() const {
  std::string text(status_name(status));
  if (!message.empty()) {
    text += ", ";
    text += message;
  }
  return text;
}

std::string Failure::display() const {
  if (auto* k = kind()) return std::string(error_kind_message(*k));
  if (auto* h = host()) return h->display();
  // Neither kind nor host is held, so parse() cannot be null here.
  return std::string(parse_error_message(*parse()));
}

Failure operation_failure(Failure failure) {
  const HostError* host = failure.host();
  // Status 1 with "bad" becomes status 9 with "InvalidArg, bad".
  if (host && host->status != status::kPendingException)
    return HostError{status::kGenericFailure, failure.display()};
  return failure;
}

HostError thrown_error(const Failure& failure) {
  return failure.host() ? *failure.host() : HostError{status::kGenericFailure, failure.display()};
}

}  // namespace asn1
