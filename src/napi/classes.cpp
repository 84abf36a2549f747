/*
 * Defines the module's JavaScript classes and later finds their constructors and the native
 * objects inside their instances. install_env_state has to come first, because env_state
 * dereferences the instance data unchecked. define_class stores a reference to each class under
 * its JavaScript name, and detail::constructor searches for that name. A thread-local flag, set
 * while a NativeConstruction lives, lets constructors tell native instantiation from `new` in
 * script.
 */
#include "napi/classes.hpp"

#include <algorithm>

#include "napi/status.hpp"

namespace asn1::js {
namespace {

thread_local bool native_construction = false;

constexpr napi_property_attributes kInstanceMethod =
    static_cast<napi_property_attributes>(napi_writable | napi_enumerable | napi_configurable);

// Finalizer of the instance data. The references must be deleted before the state, which holds the
// only list of them.
void delete_env_state(napi_env env, void* data, void*) {
  auto* state = static_cast<EnvState*>(data);
  for (auto& [name, ref] : state->constructors) napi_delete_reference(env, ref);
  for (napi_ref ref : state->scripts) napi_delete_reference(env, ref);
  if (state->scratch.buffer) napi_delete_reference(env, state->scratch.buffer);
  delete state;
}

napi_property_descriptor static_descriptor(const MethodSpec& method) {
  return {method.name, nullptr, method.callback, nullptr, nullptr, nullptr, napi_static, nullptr};
}

// An instance method as a named function value on the prototype.
Result<napi_property_descriptor> instance_descriptor(napi_env env, const MethodSpec& method) {
  napi_value function;
  ASN1_TRY(
      check(napi_create_function(env, method.name, NAPI_AUTO_LENGTH, method.callback, nullptr, &function)));
  return napi_property_descriptor{method.name, nullptr,  nullptr,         nullptr,
                                  nullptr,     function, kInstanceMethod, nullptr};
}

}  // namespace

void install_env_state(napi_env env) { napi_set_instance_data(env, new EnvState, delete_env_state, nullptr); }

EnvState& env_state(napi_env env) {
  void* data = nullptr;
  napi_get_instance_data(env, &data);
  return *static_cast<EnvState*>(data);
}

bool constructing_natively() { return native_construction; }

NativeConstruction::NativeConstruction() { native_construction = true; }
// Clears the flag instead of restoring its former value, so guards must not be nested: the end of
// an inner one would end the outer one's effect too.
NativeConstruction::~NativeConstruction() { native_construction = false; }

napi_value no_constructor(napi_env env, napi_callback_info) {
  // Native instantiation of such a class runs through this callback as well, so it must return
  // quietly while the flag is set.
  if (!native_construction)
    napi_throw_error(env, nullptr, "Class contains no `constructor`, can not new it!");
  return nullptr;
}

std::string registration_failure(const ClassSpec& definition) {
  return std::string("Failed to register class `") + definition.js_name + "` generate by struct `" +
         definition.native_name + "`";
}

Result<napi_value> define_class(napi_env env, const ClassSpec& definition) {
  const std::string failure = registration_failure(definition);
  std::vector<napi_property_descriptor> statics, instance;
  for (const auto& method : definition.methods) {
    if (method.is_static) {
      statics.push_back(static_descriptor(method));
      continue;
    }
    auto descriptor = instance_descriptor(env, method);
    // The status of the failed step is kept, but the message becomes the registration text that
    // names the class.
    if (!descriptor) return HostError{descriptor.failure().host()->status, failure};
    instance.push_back(*descriptor);
  }
  napi_value cls;
  // Only the static methods are passed here; the instance methods need the prototype, which exists
  // once the class does.
  ASN1_TRY(check(napi_define_class(env, definition.js_name, NAPI_AUTO_LENGTH,
                                   definition.constructor ? definition.constructor : no_constructor, nullptr,
                                   statics.size(), statics.data(), &cls),
                 failure));
  // Instance methods go on the prototype as plain functions, so that a call
  // with a foreign `this` reaches our own type-tag check and its message.
  if (!instance.empty()) {
    napi_value prototype;
    ASN1_TRY(check(napi_get_named_property(env, cls, "prototype", &prototype), failure));
    ASN1_TRY(check(napi_define_properties(env, prototype, instance.size(), instance.data()), failure));
  }
  // An initial count of 1 makes the reference strong, so the class cannot be collected before
  // delete_env_state releases it.
  napi_ref ref;
  ASN1_TRY(check(napi_create_reference(env, cls, 1, &ref), failure));
  // Recorded as the last step, so a class that failed earlier is never found by a lookup.
  env_state(env).constructors.emplace_back(definition.js_name, ref);
  return cls;
}

namespace detail {

Result<napi_value> constructor(napi_env env, const char* js_name, const char* lookup_failure) {
  const auto& constructors = env_state(env).constructors;
  // Compares a std::string with a C string, thus by content and not by pointer; if a name was
  // recorded twice, the first entry wins.
  auto found = std::find_if(constructors.begin(), constructors.end(),
                            [&](const auto& entry) { return entry.first == js_name; });
  if (found == constructors.end()) return host_error(napi_invalid_arg, lookup_failure);
  napi_value cls;
  // A successful call can still yield no value; that case is reported as napi_generic_failure, so
  // that the error does not carry napi_ok.
  if (napi_status s = napi_get_reference_value(env, found->second, &cls); s != napi_ok || !cls)
    return host_error(s == napi_ok ? napi_generic_failure : s,
                      std::string("Failed to get constructor reference of class `") + js_name + "`");
  return cls;
}

HostError unwrap_failure(const char* js_name, napi_status status) {
  return host_error(
      status, std::string("Failed to unwrap exclusive reference of `") + js_name + "` type from napi value");
}

Result<void*> unwrap(napi_env env, napi_value object, const napi_type_tag& tag, const char* js_name) {
  bool tagged = false;
  // The tag has to be checked before unwrapping: napi_unwrap returns an untyped pointer, which the
  // template caller casts to T, so another class's object would be read as the wrong type. A
  // failed check and a missing tag both give the default napi_invalid_arg.
  if (napi_check_object_type_tag(env, object, &tag, &tagged) != napi_ok || !tagged)
    return unwrap_failure(js_name);
  void* native = nullptr;
  if (napi_status s = napi_unwrap(env, object, &native); s != napi_ok) return unwrap_failure(js_name, s);
  return native;
}

}  // namespace detail
}  // namespace asn1::js
