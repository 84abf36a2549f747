// The local UTC offset of the JavaScript engine, installed as the source of
// the core's local_utc_offset on the thread of each environment.
#pragma once

#include <node_api.h>

#include "core/result.hpp"

namespace asn1::addon {

// Takes Date.prototype.getTimezoneOffset as it is at load and installs it as
// this thread's source; a host error when it cannot be read.
[[nodiscard]] Result<void> install_local_offset(napi_env env);

}  // namespace asn1::addon
