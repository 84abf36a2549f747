// JavaScript values to ASN1Data: the dispatch on the value's type, plain
// dates and arrays, and the seven descriptive object shapes.
#include "addon/from_js.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "addon/bigint_value.hpp"
#include "core/limits.hpp"
#include "core/local_time.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

using js::check;

HostError nesting_too_deep() {
  return {status::kInvalidArg, "Nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
}

HostError invalid_date() { return {status::kDateExpected, "Found invalid date"}; }

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

// Only texts whose every character PrintableString carries are written as one.
ASN1Data string_node(std::string text) {
  switch (infer_string_kind(text)) {
    case StringType::Printable:
      return {PrintableString{std::move(text)}};
    case StringType::Ia5:
      return {Ia5String{std::move(text)}};
    case StringType::Utf8:
      break;
  }
  return {Utf8String{std::move(text)}};
}

std::string kind_of(StringType type) {
  if (type == StringType::Printable) return "printable";
  return type == StringType::Ia5 ? "ia5" : "utf8";
}

// The text of a string value; nothing for any other type.
Result<std::optional<std::string>> text_if_string(napi_env env, napi_value value) {
  auto type = js::type_of(env, value);
  if (!type) return std::move(type).failure();
  if (*type != napi_string) return std::optional<std::string>{};
  auto text = js::read_text(env, value);
  if (!text) return std::move(text).failure();
  return std::optional<std::string>{std::move(text).value()};
}

// Typed read of a string property.
Result<std::string> read_named_text(napi_env env, napi_value object, const char* name) {
  auto value = js::get_named_typed(env, object, name, napi_string);
  if (!value) return std::move(value).failure();
  return js::read_text(env, *value);
}

// The instant of a Date: nothing for an invalid Date or one outside the
// years a DateTime holds.
Result<std::optional<DateTime>> read_instant(napi_env env, napi_value date) {
  auto millis = js::read_date_millis(env, date);
  if (!millis) return std::move(millis).failure();
  if (!*millis || !js::millis_in_range(**millis)) return std::optional<DateTime>{};
  return std::optional<DateTime>{from_unix_millis(**millis)};
}

Result<ASN1Data> plain_date(napi_env env, napi_value date) {
  auto instant = read_instant(env, date);
  if (!instant) return std::move(instant).failure();
  if (!*instant) return ErrorKind::MalformedData;
  // A two-digit year names only 1950..2049; every other year needs four digits.
  if (utc_time_can_carry(**instant)) return ASN1Data{UtcTime{**instant}};
  return ASN1Data{GeneralizedTime{**instant, 0}};
}

Result<ASN1Data> array_from_js(napi_env env, napi_value array, size_t depth) {
  auto length = js::read_array_length(env, array);
  if (!length) return std::move(length).failure();
  Array out;
  for (uint32_t i = 0; i < *length; ++i) {
    auto element = js::get_element(env, array, i);
    if (!element) return std::move(element).failure();
    auto item = value_from_js(env, *element, depth + 1);
    if (!item) return item;
    // An Undefined item (a hole) writes nothing, so it is not kept: a sparse
    // array of length 2^32 - 1 then costs no memory.
    if (item->index() != DataIndex::Undefined) out.items.push_back(std::move(item).value());
  }
  return ASN1Data{std::move(out)};
}

Result<ASN1Data> object_value(napi_env env, napi_value value, size_t depth) {
  auto buffer = js::is_buffer(env, value);
  if (!buffer) return std::move(buffer).failure();
  if (*buffer) {
    auto bytes = js::copy_buffer(env, value);
    if (!bytes) return std::move(bytes).failure();
    return ASN1Data{OctetString{std::move(bytes).value()}};
  }
  auto date = js::is_date(env, value);
  if (!date) return std::move(date).failure();
  if (*date) return plain_date(env, value);
  auto array = js::is_array(env, value);
  if (!array) return std::move(array).failure();
  if (*array) return array_from_js(env, value, depth);
  auto object = object_from_js(env, value, depth);
  if (!object) return std::move(object).failure();
  return ASN1Data{ObjectNode{std::make_unique<ASN1Object>(std::move(object).value())}};
}

// "oid", and the `name` of a "set".
Result<OidValue> read_oid(napi_env env, napi_value holder) {
  auto oid = js::get_named_typed(env, holder, "oid", napi_string);
  if (!oid) return std::move(oid).failure();
  auto text = js::read_utf16_text(env, *oid);
  if (!text) return std::move(text).failure();
  ASN1_TRY(check_oid_text(*text));
  return OidValue{std::move(text).value()};
}

// "string", and the object form of a "set" value (its `type` is not read).
Result<StringValue> read_string_object(napi_env env, napi_value object) {
  auto kind = js::get_named(env, object, "kind");
  if (!kind) return std::move(kind).failure();
  auto value = js::get_named(env, object, "value");
  if (!value) return std::move(value).failure();
  auto kind_text = text_if_string(env, *kind);
  if (!kind_text) return std::move(kind_text).failure();
  auto value_text = text_if_string(env, *value);
  if (!value_text) return std::move(value_text).failure();
  if (!*kind_text || !*value_text) return ErrorKind::UnknownStringFormat;
  const std::string& text = **value_text;
  if ((**kind_text == "printable" && !is_printable_string(text)) || (**kind_text == "ia5" && !is_ascii(text)))
    return ErrorKind::InvalidStringEncoding;
  return StringValue{std::move(**value_text), std::move(**kind_text)};
}

Result<ObjectVariant> oid_object(napi_env env, napi_value object, size_t) {
  auto oid = read_oid(env, object);
  if (!oid) return std::move(oid).failure();
  return ObjectVariant{std::move(oid).value()};
}

Result<ObjectVariant> string_object(napi_env env, napi_value object, size_t) {
  auto string = read_string_object(env, object);
  if (!string) return std::move(string).failure();
  return ObjectVariant{std::move(string).value()};
}

Result<ObjectVariant> set_object(napi_env env, napi_value object, size_t) {
  auto name = js::get_named_typed(env, object, "name", napi_object);
  if (!name) return std::move(name).failure();
  auto oid = read_oid(env, *name);
  if (!oid) return std::move(oid).failure();
  auto value = js::get_named(env, object, "value");
  if (!value) return std::move(value).failure();
  auto text = text_if_string(env, *value);
  if (!text) return std::move(text).failure();
  if (*text) {
    std::string kind = kind_of(infer_string_kind(**text));
    return ObjectVariant{SetValue{std::move(oid).value(), StringValue{std::move(**text), std::move(kind)}}};
  }
  // undefined and null cannot be coerced: the host's TypeError reaches the caller.
  auto holder = js::coerce_to_object(env, *value);
  if (!holder) return std::move(holder).failure();
  auto string = read_string_object(env, *holder);
  if (!string) return std::move(string).failure();
  return ObjectVariant{SetValue{std::move(oid).value(), std::move(string).value()}};
}

Result<ObjectVariant> date_object(napi_env env, napi_value object, size_t) {
  auto kind = js::get_named(env, object, "kind");
  if (!kind) return std::move(kind).failure();
  auto date = js::get_named(env, object, "date");
  if (!date) return std::move(date).failure();
  auto kind_text = text_if_string(env, *kind);
  if (!kind_text) return std::move(kind_text).failure();
  std::string kind_word = std::move(*kind_text).value_or("default");
  auto is_date = js::is_date(env, *date);
  if (!is_date) return std::move(is_date).failure();
  if (!*is_date) return ErrorKind::UnknownDateFormat;
  auto instant = read_instant(env, *date);
  if (!instant) return std::move(instant).failure();
  if (!*instant) return invalid_date();
  const DateTime time = **instant;
  const std::optional<int32_t> offset = local_utc_offset(time.seconds);
  if (!offset) return invalid_date();
  if (kind_word == "utc") {
    // The local year decides as for the other kinds, and a two-digit year
    // must still name the UTC year.
    const int64_t local_year = civil_from_seconds(time.seconds + *offset).year;
    if (local_year >= 2050 || !utc_time_can_carry(time)) return ErrorKind::InvalidUtcTime;
  }
  return ObjectVariant{DateValue{std::move(kind_word), time, *offset}};
}

Result<ObjectVariant> bitstring_object(napi_env env, napi_value object, size_t) {
  auto value = js::get_named(env, object, "value");
  if (!value) return std::move(value).failure();
  auto buffer = js::is_buffer(env, *value);
  if (!buffer) return std::move(buffer).failure();
  if (!*buffer) return ErrorKind::InvalidBitString;
  auto unused = js::get_named(env, object, "unusedBits");
  if (!unused) return std::move(unused).failure();
  auto type = js::type_of(env, *unused);
  if (!type) return std::move(type).failure();
  uint8_t count = 0;
  if (*type == napi_number) {
    uint32_t number = 0;
    ASN1_TRY(check(napi_get_value_uint32(env, *unused, &number)));
    count = static_cast<uint8_t>(number);  // the low eight bits, unchecked
  } else if (*type != napi_undefined && *type != napi_null) {
    return js::property_mismatch(
        "unusedBits", HostError{status::kInvalidArg, js::optional_mismatch_message(napi_number, *type)});
  }
  // Copied last: a getter of unusedBits may still change the buffer.
  auto bits = js::copy_buffer(env, *value);
  if (!bits) return std::move(bits).failure();
  return ObjectVariant{BitStringValue{std::move(bits).value(), count}};
}

// A member name of a struct: its key and, to find repeats, its exact units.
struct Member {
  napi_value key;
  std::u16string name;
};

// `fieldNames` in order, repeats kept; nothing when the property is absent.
Result<std::vector<Member>> listed_members(napi_env env, napi_value object) {
  std::vector<Member> members;
  auto present = js::has_named(env, object, "fieldNames");
  if (!present) return std::move(present).failure();
  if (!*present) return members;
  auto names = js::get_named_typed(env, object, "fieldNames", napi_object);
  if (!names) return std::move(names).failure();
  auto length = js::read_array_length(env, *names);
  if (!length) return std::move(length).failure();
  for (uint32_t i = 0; i < *length; ++i) {
    auto name = js::get_element(env, *names, i);
    if (!name) return std::move(name).failure();
    auto type = js::type_of(env, *name);
    if (!type) return std::move(type).failure();
    if (*type != napi_string)
      return HostError{status::kInvalidArg, "expect String, got: " + std::string(js::type_name(*type))};
    auto units = js::read_utf16_units(env, *name);
    if (!units) return std::move(units).failure();
    members.push_back({*name, std::move(units).value()});
  }
  return members;
}

// The listed names, then every other enumerable string key of `contains`
// (own and inherited) in the host's order.
Result<std::vector<Member>> struct_members(napi_env env, napi_value object, napi_value contains) {
  auto members = listed_members(env, object);
  if (!members) return members;
  std::unordered_set<std::u16string> seen;
  for (const auto& member : *members) seen.insert(member.name);
  napi_value keys;
  ASN1_TRY(check(napi_get_property_names(env, contains, &keys)));
  auto length = js::read_array_length(env, keys);
  if (!length) return std::move(length).failure();
  for (uint32_t i = 0; i < *length; ++i) {
    auto key = js::get_element(env, keys, i);
    if (!key) return std::move(key).failure();
    auto units = js::read_utf16_units(env, *key);
    if (!units) return std::move(units).failure();
    if (seen.insert(*units).second) members->push_back({*key, std::move(units).value()});
  }
  return members;
}

Result<ObjectVariant> struct_object(napi_env env, napi_value object, size_t depth) {
  auto present = js::has_named(env, object, "contains");
  if (!present) return std::move(present).failure();
  if (!*present) return ErrorKind::UnknownObject;
  auto contains = js::get_named_typed(env, object, "contains", napi_object);
  if (!contains) return std::move(contains).failure();
  auto members = struct_members(env, object, *contains);
  if (!members) return std::move(members).failure();
  Struct out;
  for (const auto& member : *members) {
    auto has = js::has_keyed(env, *contains, member.key);
    if (!has) return std::move(has).failure();
    if (!*has) continue;
    auto value = js::get_keyed(env, *contains, member.key);
    if (!value) return std::move(value).failure();
    auto type = js::type_of(env, *value);
    if (!type) return std::move(type).failure();
    if (*type == napi_undefined) continue;
    auto item = value_from_js(env, *value, depth + 1);
    if (!item) return std::move(item).failure();
    out.items.push_back(std::move(item).value());
  }
  return ObjectVariant{std::move(out)};
}

// The inner value of an implicit tag: an ArrayBuffer gives its bytes.
Result<ASN1Data> implicit_contents(napi_env env, napi_value contains, size_t depth) {
  auto arraybuffer = js::is_arraybuffer(env, contains);
  if (!arraybuffer) return std::move(arraybuffer).failure();
  if (!*arraybuffer) return value_from_js(env, contains, depth);
  auto bytes = js::copy_arraybuffer(env, contains);
  if (!bytes) return std::move(bytes).failure();
  return ASN1Data{OctetString{std::move(bytes).value()}};
}

Result<ObjectVariant> context_object(napi_env env, napi_value object, size_t depth) {
  auto kind = read_named_text(env, object, "kind");
  if (!kind) return std::move(kind).failure();
  auto number = js::get_named_typed(env, object, "value", napi_number);
  if (!number) return std::move(number).failure();
  uint32_t tag = 0;
  ASN1_TRY(check(napi_get_value_uint32(env, *number, &tag)));
  const bool is_explicit = *kind == "explicit";
  if (!is_explicit && *kind != "implicit") return ErrorKind::InvalidContextNonSequence;
  auto contains = js::get_named(env, object, "contains");
  if (!contains) return std::move(contains).failure();
  auto inner = is_explicit ? value_from_js(env, *contains, depth + 1) : implicit_contents(env, *contains, depth + 1);
  if (!inner) return std::move(inner).failure();
  return ObjectVariant{
      ContextValue{std::move(kind).value(), std::make_unique<ASN1Data>(std::move(inner).value()), tag}};
}

struct Shape {
  std::string_view type;
  Result<ObjectVariant> (*convert)(napi_env, napi_value, size_t depth);
};

constexpr Shape kShapes[] = {
    {"oid", oid_object},           {"set", set_object},       {"string", string_object},
    {"date", date_object},         {"bitstring", bitstring_object},
    {"struct", struct_object},     {"context", context_object},
};

}  // namespace

Result<ASN1Data> value_from_js(napi_env env, napi_value value, size_t depth) {
  if (depth > kMaxDepth) return nesting_too_deep();
  auto type = js::type_of(env, value);
  if (!type) return std::move(type).failure();
  switch (*type) {
    case napi_undefined:
      return ASN1Data{Undefined{}};
    case napi_null:
      return ASN1Data{Null{}};
    case napi_boolean: {
      bool flag = false;
      ASN1_TRY(check(napi_get_value_bool(env, value, &flag)));
      return ASN1Data{flag};
    }
    case napi_number: {
      // The host's conversion: fractions toward zero, NaN and infinities 0.
      int64_t number = 0;
      ASN1_TRY(check(napi_get_value_int64(env, value, &number)));
      return ASN1Data{number};
    }
    case napi_bigint: {
      auto big = read_bigint_value(env, value);
      if (!big) return std::move(big).failure();
      return ASN1Data{std::move(big).value()};
    }
    case napi_string: {
      auto text = js::read_text(env, value);
      if (!text) return std::move(text).failure();
      return string_node(std::move(text).value());
    }
    case napi_object:
      return object_value(env, value, depth);
    default:
      // Symbols, functions and externals have no ASN.1 form; refused as a
      // read of them as a Buffer would refuse them.
      return HostError{status::kInvalidArg, ""};
  }
}

Result<ASN1Object> object_from_js(napi_env env, napi_value object, size_t depth) {
  auto type = js::get_named(env, object, "type");
  if (!type) return std::move(type).failure();
  auto name = text_if_string(env, *type);
  if (!name) return std::move(name).failure();
  if (!*name) return ErrorKind::UnknownObject;
  for (const auto& shape : kShapes) {
    if (shape.type != **name) continue;
    auto converted = shape.convert(env, object, depth);
    if (!converted) return std::move(converted).failure();
    return ASN1Object{std::move(converted).value()};
  }
  return ErrorKind::UnknownFieldProperty;
}

}  // namespace asn1::addon
