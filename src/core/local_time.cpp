#include "core/local_time.hpp"

namespace asn1 {
namespace {

// Each JavaScript environment runs on a thread of its own, so the source is
// kept per thread.
struct InstalledSource {
  LocalOffsetSource source = nullptr;
  void* context = nullptr;
};

thread_local InstalledSource installed;

}  // namespace

void set_local_offset_source(LocalOffsetSource source, void* context) { installed = {source, context}; }

bool local_offset_source_is(const void* context) { return installed.source && installed.context == context; }

std::optional<int32_t> local_utc_offset(int64_t unix_seconds) {
  if (!installed.source) return std::nullopt;
  return installed.source(installed.context, unix_seconds);
}

}  // namespace asn1
