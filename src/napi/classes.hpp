// Classes of the module: per-environment state (the constructor registry),
// the per-thread native-construction flag, and wrapping native objects into
// class instances with a type tag per class.
#pragma once

#include <node_api.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model.hpp"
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
  // Native memory that octets are copied into from the environment's
  // values, lent to one call at a time (see LentOctets).
  Bytes octets;
};

// The state of the calling environment, created at registration.
EnvState& env_state(napi_env env);
void install_env_state(napi_env env);

// Defines the class (static methods on the constructor, instance methods on
// the prototype), records its constructor and returns it.
[[nodiscard]] Result<napi_value> define_class(napi_env env, const ClassSpec& definition);
// The message of any failure to define or export the class.
std::string registration_failure(const ClassSpec& definition);

// The constructor of classes without one: refuses `new`.
napi_value no_constructor(napi_env env, napi_callback_info info);

// True while native code instantiates one of the module's classes; the
// constructors then return at once and the creator gives the object its state.
bool constructing_natively();

// Marks the native instantiation of a class for as long as it lives.
class NativeConstruction {
 public:
  NativeConstruction();
  ~NativeConstruction();
  NativeConstruction(const NativeConstruction&) = delete;
  NativeConstruction& operator=(const NativeConstruction&) = delete;
};

// Compile-time facts of the class of T: its name, the failure message of a
// constructor lookup, and the type tag of the instances that wrap a T.
template <typename T>
struct ClassTraits;  // { static constexpr const char* kJsName; static constexpr napi_type_tag kTag;
                     //   static constexpr const char* kLookupFailure; }

namespace detail {
[[nodiscard]] Result<napi_value> constructor(napi_env env, const char* js_name, const char* lookup_failure);
[[nodiscard]] Result<void*> unwrap(napi_env env, napi_value object, const napi_type_tag& tag,
                                   const char* js_name);
[[nodiscard]] HostError unwrap_failure(const char* js_name, napi_status status = napi_invalid_arg);
}  // namespace detail

// The constructor of T's class, as it was defined.
template <typename T>
[[nodiscard]] Result<napi_value> class_constructor(napi_env env) {
  return detail::constructor(env, ClassTraits<T>::kJsName, ClassTraits<T>::kLookupFailure);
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
  ASN1_TRY_ASSIGN(void* native, detail::unwrap(env, self, ClassTraits<T>::kTag, ClassTraits<T>::kJsName));
  return static_cast<T*>(native);
}

}  // namespace asn1::js
