// The conversion of a decoded tree to JavaScript: flattened natively, built
// by the JavaScript materialiser.
#pragma once

#include <node_api.h>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Compiles the materialiser into the environment; called at registration.
[[nodiscard]] Result<void> install_materializer(napi_env env);
// The JavaScript value of a decoded node, or the failure of its conversion.
[[nodiscard]] Result<napi_value> to_js(napi_env env, const ASN1Data& node);

}  // namespace asn1::addon
