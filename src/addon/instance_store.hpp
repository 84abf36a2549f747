// What an instance of a class without a wrapped native object keeps, in a
// private field of a store script (instance_store.js) of its class.
#pragma once

#include <node_api.h>

#include <cstddef>
#include <span>

#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Kept values from this size on are ArrayBuffers rather than one-byte
// strings, which cost less to make and to collect but whose length the host
// caps.
constexpr size_t kLargeKept = size_t{1} << 20;

// The stores, by the first of the two script slots each is compiled into
// (what an instance keeps, then its stamp), in this order.
enum class InstanceStore : size_t { Encoder = 2, Decoder = 4 };

// Compiles one store for each class into the environment, once the classes
// are defined and the value reader compiled. The encoder's store stamps each
// instance with the DER of what the reader read.
[[nodiscard]] Result<void> install_instance_stores(napi_env env);

// `instance` (a new instance of the store's class, as the host makes one,
// when undefined) stamped with what the store keeps of `value`, which is
// not undefined for the decoder's store; undefined when the encoder's writer
// kept a failure instead.
[[nodiscard]] Result<napi_value> stamp(napi_env env, InstanceStore store, napi_value instance,
                                       napi_value value);

// What `instance` was stamped with; undefined for anything else.
[[nodiscard]] Result<napi_value> kept(napi_env env, InstanceStore store, napi_value instance);

// Octets as an instance keeps them: a few as one number, more as a one-byte
// string, and from kLargeKept on in an ArrayBuffer of their own.
[[nodiscard]] Result<napi_value> keep_octets(napi_env env, std::span<const uint8_t> octets);

// The octets of a kept value of host type `type` (a number, a one-byte
// string or an ArrayBuffer): an ArrayBuffer's where they lie, a number's or
// a string's copied into the front of `copy` (see js::copy_latin1_string).
[[nodiscard]] Result<std::span<const uint8_t>> kept_octets(napi_env env, napi_value value,
                                                           napi_valuetype type, Bytes& copy);

}  // namespace asn1::addon
