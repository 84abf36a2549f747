// Reading a JavaScript BigInt into a native big integer, exact for every value.
#pragma once

#include <node_api.h>

#include "core/bigint.hpp"
#include "napi/status.hpp"

namespace asn1::addon {

// The words of the BigInt as the host holds them: the same value its decimal
// text gives, without printing and parsing it.
[[nodiscard]] inline Result<BigInt> read_bigint_value(napi_env env, napi_value value) {
  size_t count = 0;
  ASN1_TRY(js::check(napi_get_value_bigint_words(env, value, nullptr, &count, nullptr)));
  if (count == 0) return BigInt();
  std::vector<uint64_t> words(count);
  int sign = 0;
  ASN1_TRY(js::check(napi_get_value_bigint_words(env, value, &sign, &count, words.data())));
  return BigInt::from_words(std::move(words), sign != 0);
}

}  // namespace asn1::addon
