#include "core/local_time.hpp"

#include <ctime>
#include <limits>

namespace asn1 {

std::optional<int32_t> local_utc_offset(int64_t unix_seconds) {
  if (unix_seconds < std::numeric_limits<time_t>::min() || unix_seconds > std::numeric_limits<time_t>::max())
    return std::nullopt;
  const time_t instant = static_cast<time_t>(unix_seconds);
  std::tm local{};
  if (!localtime_r(&instant, &local)) return std::nullopt;
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace asn1
