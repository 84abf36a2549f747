// The per-environment string cache.
#include "napi/strings.hpp"

#include "napi/classes.hpp"

namespace asn1::js {
namespace {

HostError host(napi_status status) { return {static_cast<int>(status), ""}; }

}  // namespace

Result<napi_value> StringCache::holder(napi_env env) {
  napi_value array = nullptr;
  if (holder_) {
    if (napi_status s = napi_get_reference_value(env, holder_, &array); s != napi_ok) return host(s);
    return array;
  }
  if (napi_status s = napi_create_array(env, &array); s != napi_ok) return host(s);
  // A count of 1 makes the reference strong: it keeps the array alive, and the array keeps its
  // strings.
  if (napi_status s = napi_create_reference(env, array, 1, &holder_); s != napi_ok) return host(s);
  return array;
}

Result<napi_value> StringCache::get(napi_env env, napi_value holder, size_t index, std::string_view text) {
  napi_value value;
  const auto element = static_cast<uint32_t>(index);
  if (index < stored_.size() && stored_[index]) {
    if (napi_status s = napi_get_element(env, holder, element, &value); s != napi_ok) return host(s);
    return value;
  }
  if (napi_status s = napi_create_string_utf8(env, text.data(), text.size(), &value); s != napi_ok)
    return host(s);
  if (napi_status s = napi_set_element(env, holder, element, value); s != napi_ok) return host(s);
  // With three flags so far, storing text 7 grows the vector to eight and leaves 3 to 6 false, so
  // those are still made on first use.
  if (index >= stored_.size()) stored_.resize(index + 1, false);
  // Set only once the element is in the array; after a failure above, the next call makes the
  // string again.
  stored_[index] = true;
  return value;
}

void StringCache::clear(napi_env env) {
  if (holder_) napi_delete_reference(env, holder_);
  holder_ = nullptr;
  // The flags describe the dropped array, so they must go with it.
  stored_.clear();
}

StringCache& string_cache(napi_env env) { return env_state(env).strings; }

}  // namespace asn1::js
