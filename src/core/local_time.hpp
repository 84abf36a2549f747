// The offset of the process's local time zone from UTC at an instant, as the
// C library's time-zone settings (TZ, the zone database) give it.
#pragma once

#include <cstdint>
#include <optional>

namespace asn1 {

// Seconds east of UTC that local time differs by at the instant; nothing when
// the C library cannot place the instant in local time.
[[nodiscard]] std::optional<int32_t> local_utc_offset(int64_t unix_seconds);

}  // namespace asn1
