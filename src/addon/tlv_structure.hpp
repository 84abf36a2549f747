// Entry points of the subpath modules that the export table does not list.
#pragma once

#include <node_api.h>

#include "core/result.hpp"

namespace asn1::addon {

// The key, on the addon's exports object, of the internals object; lib/
// takes it off before the exports reach a user, so the table stays fixed.
inline constexpr const char* kInternalsKey = "internals";

// Defines the internals object (`parseTLV`, the structure parser) on
// `exports`, non-enumerable and configurable; fails with the status of the
// refused Node-API call.
[[nodiscard]] Result<void> install_internals(napi_env env, napi_value exports);

}  // namespace asn1::addon
