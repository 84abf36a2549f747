#include "napi/scratch.hpp"

#include <cstdint>
#include <cstring>
#include <utility>

#include "napi/classes.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::js {
namespace {

// The environment's scratch ArrayBuffer with its octets as they are now.
// Its address and size are asked for on every use: one that has been
// detached or shrunk since is replaced, never written.
Result<std::pair<napi_value, uint8_t*>> attached_scratch(napi_env env, ScratchBuffer& scratch) {
  napi_value buffer = nullptr;
  if (scratch.buffer) ASN1_TRY(check(napi_get_reference_value(env, scratch.buffer, &buffer)));
  if (buffer) {
    void* data = nullptr;
    size_t length = 0;
    ASN1_TRY(check(napi_get_arraybuffer_info(env, buffer, &data, &length)));
    if (data && length == kScratchSize) return std::pair(buffer, static_cast<uint8_t*>(data));
  }
  void* data = nullptr;
  ASN1_TRY(check(napi_create_arraybuffer(env, kScratchSize, &data, &buffer)));
  napi_ref ref;
  ASN1_TRY(check(napi_create_reference(env, buffer, 1, &ref)));
  if (scratch.buffer) napi_delete_reference(env, scratch.buffer);
  scratch.buffer = ref;
  return std::pair(buffer, static_cast<uint8_t*>(data));
}

}  // namespace

Result<ScratchCopy> ScratchCopy::make(napi_env env, std::span<const uint8_t> bytes) {
  ScratchBuffer& scratch = env_state(env).scratch;
  if (scratch.busy || bytes.size() > kScratchSize) {
    ASN1_TRY_ASSIGN(napi_value alone, make_arraybuffer(env, bytes));
    return ScratchCopy(nullptr, alone);
  }
  ASN1_TRY_ASSIGN(auto held, attached_scratch(env, scratch));
  if (!bytes.empty()) std::memcpy(held.second, bytes.data(), bytes.size());
  scratch.busy = true;
  return ScratchCopy(&scratch, held.first);
}

ScratchCopy::~ScratchCopy() {
  if (owner_) owner_->busy = false;
}

}  // namespace asn1::js
