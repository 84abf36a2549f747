/*
 * Supplies the core's local UTC offset from the JavaScript engine's own Date. install_local_offset
 * looks the method up through the global object, holds it by a reference in a HostZone and
 * registers engine_offset with that HostZone as its context. Each later lookup calls the held
 * method on a new Date, and remove_host_zone, run as an environment cleanup hook, withdraws the
 * source before it frees the HostZone.
 */
#include "addon/local_offset.hpp"

#include <cmath>
#include <limits>

#include "core/local_time.hpp"
#include "napi/status.hpp"

namespace asn1::addon {
namespace {

// The environment and its getTimezoneOffset, taken once at load, so that code
// which later replaces the method on Date.prototype changes nothing here.
struct HostZone {
  napi_env env;
  napi_ref get_timezone_offset;
};

constexpr double kMillisPerSecond = 1000;
constexpr double kSecondsPerMinute = 60;

// getTimezoneOffset gives minutes west of UTC, fractional for the local mean
// times of old dates; the core wants whole seconds east.
std::optional<int32_t> engine_offset(void* context, int64_t unix_seconds) {
  const auto& zone = *static_cast<HostZone*>(context);
  // Frees the handles made below on return, so repeated lookups within one native call do not pile
  // them up.
  napi_handle_scope scope;
  if (napi_open_handle_scope(zone.env, &scope) != napi_ok) return std::nullopt;
  napi_value date, method, minutes;
  // Stays NaN when a call in the chain fails, which the isfinite test below turns into no offset.
  double west = std::numeric_limits<double>::quiet_NaN();
  if (napi_create_date(zone.env, static_cast<double>(unix_seconds) * kMillisPerSecond, &date) == napi_ok &&
      napi_get_reference_value(zone.env, zone.get_timezone_offset, &method) == napi_ok &&
      napi_call_function(zone.env, date, method, 0, nullptr, &minutes) == napi_ok)
    (void)napi_get_value_double(zone.env, minutes, &west);
  napi_close_handle_scope(zone.env, scope);
  // 300 minutes west gives -18000 seconds east; anything beyond one day either way is refused.
  const double east = -west * kSecondsPerMinute;
  if (!std::isfinite(east) || std::fabs(east) > 86400) return std::nullopt;
  return static_cast<int32_t>(std::lround(east));
}

void remove_host_zone(void* context) {
  auto* zone = static_cast<HostZone*>(context);
  // The source is cleared only while it is still this zone, so one installed later on the thread
  // stays in place.
  if (local_offset_source_is(zone)) set_local_offset_source(nullptr, nullptr);
  napi_delete_reference(zone->env, zone->get_timezone_offset);
  delete zone;
}

}  // namespace

Result<void> install_local_offset(napi_env env) {
  constexpr const char* kFailed = "Failed to read Date.prototype.getTimezoneOffset";
  napi_value global, date, prototype, method;
  ASN1_TRY(js::check(napi_get_global(env, &global), kFailed));
  ASN1_TRY(js::check(napi_get_named_property(env, global, "Date", &date), kFailed));
  ASN1_TRY(js::check(napi_get_named_property(env, date, "prototype", &prototype), kFailed));
  ASN1_TRY(js::check(napi_get_named_property(env, prototype, "getTimezoneOffset", &method), kFailed));
  auto* zone = new HostZone{env, nullptr};
  if (napi_status s = napi_create_reference(env, method, 1, &zone->get_timezone_offset); s != napi_ok) {
    delete zone;
    return js::check(s, kFailed);
  }
  // Once the hook is added it owns the zone; until then each failure path must free it here.
  if (napi_status s = napi_add_env_cleanup_hook(env, remove_host_zone, zone); s != napi_ok) {
    napi_delete_reference(env, zone->get_timezone_offset);
    delete zone;
    return js::check(s, kFailed);
  }
  set_local_offset_source(engine_offset, zone);
  return {};
}

}  // namespace asn1::addon
