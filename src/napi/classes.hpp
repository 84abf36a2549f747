// Classes of the module: per-environment state (the constructor registry),
// the per-thread native-construction flag, and wrapping native objects into
// class instances with a type tag per class.
#pragma once

#include <node_api.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "napi/scratch.hpp"

namespace asn1::js {

struct MethodSpec {
  const char* name;
  napi_callback callback;
  bool is_static;
};

struct ClassSpec {
  const char* native_name;
  const char* js_name;
  napi_callback constructor;  // nullptr: the class cannot be constructed from JavaScript
  std::span<const MethodSpec> methods;
};

// The state one JavaScript environment keeps: its class constructors and
// the functions the addon compiles from its own JavaScript source.
struct EnvState {
  std::vector<std::pair<std::string, napi_ref>> constructors;
  std::vector<napi_ref> scripts;
  ScratchBuffer scratch;
};

// The state of the calling environment, created at registration.
EnvState& env_state(napi_env env);
void install_env_state(napi_env env);

// Defines the class (static methods on the constructor, instance methods on
// the prototype), records its constructor and returns it.
[[nodiscard]] Result<napi_value> define_class(napi_env env, const ClassSpec& definition);

// The constructor of classes without one: refuses `new`.
napi_value no_constructor(napi_env env, napi_callback_info info);

// True while native code instantiates one of the module's classes; the
// constructors then return at once and the creator wraps the object itself.
bool constructing_natively();

// Compile-time facts of a class whose instances wrap a T.
template <typename T>
struct ClassTraits;  // { static constexpr const char* kJsName; static constexpr napi_type_tag kTag;
                     //   static constexpr const char* kLookupFailure; }

namespace detail {
template <typename T>
void finalize(napi_env, void* data, void*) {
  delete static_cast<T*>(data);
}
[[nodiscard]] Result<void> attach(napi_env env, napi_value object, void* native, napi_finalize finalize,
                                  const napi_type_tag& tag);
[[nodiscard]] Result<napi_value> instantiate(napi_env env, const char* js_name, const char* lookup_failure);
[[nodiscard]] Result<void*> unwrap(napi_env env, napi_value object, const napi_type_tag& tag,
                                   const char* js_name);
[[nodiscard]] HostError unwrap_failure(const char* js_name, napi_status status = napi_invalid_arg);
}  // namespace detail

// Wraps the native object onto `self` in a constructor call; the failure
// message names the constructor.
template <typename T>
[[nodiscard]] Result<void> wrap_self(napi_env env, napi_value self, std::unique_ptr<T> native) {
  if (auto attached = detail::attach(env, self, native.get(), detail::finalize<T>, ClassTraits<T>::kTag);
      !attached) {
    HostError error = *attached.failure().host();
    error.message = "Failed to initialize class `constructor`";
    return error;
  }
  native.release();
  return {};
}

// Creates an instance of T's class from native code and hands it the object.
template <typename T>
[[nodiscard]] Result<napi_value> new_instance(napi_env env, std::unique_ptr<T> native) {
  using Traits = ClassTraits<T>;
  auto instance = detail::instantiate(env, Traits::kJsName, Traits::kLookupFailure);
  if (!instance) return instance;
  if (auto attached = detail::attach(env, *instance, native.get(), detail::finalize<T>, Traits::kTag);
      !attached) {
    HostError error = *attached.failure().host();
    error.message = std::string("Failed to wrap native object of class `") + Traits::kJsName + "`";
    return error;
  }
  native.release();
  return instance;
}

// An instance of T's class from native code, holding nothing native: for
// classes whose instances keep their state in JavaScript, which costs far
// less than a wrapped object, whose finalizer the collector must run.
template <typename T>
[[nodiscard]] Result<napi_value> new_bare_instance(napi_env env) {
  return detail::instantiate(env, ClassTraits<T>::kJsName, ClassTraits<T>::kLookupFailure);
}

// The failure of a method called on anything but an instance of T's class.
template <typename T>
[[nodiscard]] HostError unwrap_failure() {
  return detail::unwrap_failure(ClassTraits<T>::kJsName);
}

// The T wrapped in `self`; InvalidArg with the unwrap message when `self`
// holds nothing or another class's object.
template <typename T>
[[nodiscard]] Result<T*> unwrap(napi_env env, napi_value self) {
  auto native = detail::unwrap(env, self, ClassTraits<T>::kTag, ClassTraits<T>::kJsName);
  if (!native) return std::move(native).failure();
  return static_cast<T*>(*native);
}

}  // namespace asn1::js
