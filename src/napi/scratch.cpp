#include "napi/scratch.hpp"

#include <algorithm>
#include <cstring>

#include "napi/classes.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::js {
namespace {

// Certificate-sized programs fit many times over; larger ones are not kept
// alive for the life of the environment.
constexpr size_t kScratchSize = 64 * 1024;

}  // namespace

Result<ScratchCopy> ScratchCopy::make(napi_env env, std::span<const uint8_t> bytes) {
  ScratchBuffer& scratch = env_state(env).scratch;
  if (scratch.busy || bytes.size() > kScratchSize) {
    ASN1_TRY_ASSIGN(napi_value alone, make_buffer_copy(env, bytes));
    return ScratchCopy(nullptr, alone);
  }
  napi_value buffer = nullptr;
  if (scratch.buffer) ASN1_TRY(check(napi_get_reference_value(env, scratch.buffer, &buffer)));
  if (!buffer) {
    void* data = nullptr;
    ASN1_TRY(check(napi_create_buffer(env, kScratchSize, &data, &buffer)));
    napi_ref ref;
    ASN1_TRY(check(napi_create_reference(env, buffer, 1, &ref)));
    if (scratch.buffer) napi_delete_reference(env, scratch.buffer);
    scratch = ScratchBuffer{ref, static_cast<uint8_t*>(data), kScratchSize, false};
  }
  if (!bytes.empty()) std::memcpy(scratch.data, bytes.data(), bytes.size());
  scratch.busy = true;
  return ScratchCopy(&scratch, buffer);
}

ScratchCopy::~ScratchCopy() {
  if (owner_) owner_->busy = false;
}

}  // namespace asn1::js
