// The offset of local time from UTC at an instant, as the host that runs the
// engine tells it: the addon installs the JavaScript engine's time zone, so
// that a date is encoded in the local time JavaScript shows for it.
#pragma once

#include <cstdint>
#include <optional>

namespace asn1 {

// Seconds east of UTC that local time differs by at the instant, as the host
// sees it; nothing when the host cannot place the instant in local time.
using LocalOffsetSource = std::optional<int32_t> (*)(void* context, int64_t unix_seconds);

// Makes `source`, called with `context`, answer local_utc_offset on this
// thread; a null source leaves local time unknown there.
void set_local_offset_source(LocalOffsetSource source, void* context);

// True when `context` is the one the thread's source was installed with.
[[nodiscard]] bool local_offset_source_is(const void* context);

// Seconds east of UTC that local time differs by at the instant; nothing when
// no source is installed on this thread or it cannot place the instant.
[[nodiscard]] std::optional<int32_t> local_utc_offset(int64_t unix_seconds);

}  // namespace asn1
