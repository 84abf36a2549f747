// Strings an addon creates over and over (property keys, fixed value texts):
// made once per environment, then fetched at most once per call.
#pragma once

#include <node_api.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace asn1::js {

// The environment's strings, numbered by the addon's one table of texts.
// They live in a JavaScript array held by one reference, because Node-API
// before version 10 refuses references to strings.
class StringCache {
 public:
  // The array holding the strings, made on first use; the failing call's
  // status otherwise.
  [[nodiscard]] Result<napi_value> holder(napi_env env);
  // The string of text number `index` from `holder`, made from `text` and
  // stored the first time; the failing call's status otherwise.
  [[nodiscard]] Result<napi_value> get(napi_env env, napi_value holder, size_t index, std::string_view text);
  // Drops the reference; called when the environment goes away.
  void clear(napi_env env);

 private:
  napi_ref holder_ = nullptr;
  std::vector<bool> stored_;
};

// The cache of the calling environment.
StringCache& string_cache(napi_env env);

// The cached strings of one call: each handle is fetched from the
// environment's cache once and then reused, so a conversion that sets "type"
// on a hundred objects pays for one lookup.
template <size_t N>
class StringSet {
 public:
  StringSet(napi_env env, const std::array<std::string_view, N>& texts)
      : env_(env), cache_(string_cache(env)), texts_(texts) {}

  // The string of text number `index`; a failing Node-API call's status otherwise.
  [[nodiscard]] Result<napi_value> get(size_t index) {
    if (values_[index]) return values_[index];
    if (!holder_) {
      ASN1_TRY_ASSIGN(holder_, cache_.holder(env_));
    }
    ASN1_TRY_ASSIGN(values_[index], cache_.get(env_, holder_, index, texts_[index]));
    return values_[index];
  }

 private:
  napi_env env_;
  StringCache& cache_;
  const std::array<std::string_view, N>& texts_;
  napi_value holder_ = nullptr;
  std::array<napi_value, N> values_{};
};

}  // namespace asn1::js
