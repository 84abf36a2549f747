// The node-to-JS conversion. Every result object is made in two Node-API
// calls (create, then all properties at once) with cached key strings, and
// every byte range is copied once, from the tree into the JavaScript heap.
#include "addon/to_js.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/limits.hpp"
#include "core/text.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// The most properties a result object has (context: type, kind, value, contains).
constexpr size_t kMaxFields = 4;

// The wall-clock year from which a GeneralizedTime comes back as a plain Date.
constexpr int64_t kPlainDateYear = 2050;

bool has_non_ascii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// The string tag number of a naming attribute's value kind.
std::optional<StringType> string_type_of_kind(std::string_view kind) {
  if (kind == "ia5") return StringType::Ia5;
  if (kind == "printable") return StringType::Printable;
  if (kind == "utf8") return StringType::Utf8;
  return std::nullopt;
}

struct Field {
  JsText key;
  napi_value value;
};

class Converter {
 public:
  Converter(napi_env env, JsStrings& strings) : env_(env), strings_(strings) {}

  Result<napi_value> node(ASN1Data&& data) {
    if (depth_ >= kMaxDepth) return ErrorKind::MalformedData;
    ++depth_;
    auto result = node_at_depth(std::move(data));
    --depth_;
    return result;
  }

 private:
  Result<napi_value> node_at_depth(ASN1Data&& data) {
    auto& v = data.value;
    switch (data.index()) {
      case DataIndex::Bool:
        return js::make_bool(env_, std::get<bool>(v));
      case DataIndex::Integer:
        return js::make_bigint_i64(env_, std::get<int64_t>(v));
      case DataIndex::BigInteger:
        return js::make_bigint(env_, std::get<BigInt>(v));
      case DataIndex::Text:
        return js::make_string(env_, std::get<Text>(v).value);
      case DataIndex::PrintableString:
        return js::make_string(env_, std::get<PrintableString>(v).value);
      case DataIndex::Ia5String: {
        const std::string& text = std::get<Ia5String>(v).value;
        if (!passes_printable_test(text)) return js::make_string(env_, text);
        return string_object(JsText::KindIa5, text);
      }
      case DataIndex::Utf8String: {
        const std::string& text = std::get<Utf8String>(v).value;
        if (!passes_printable_test(text) && has_non_ascii(text)) return js::make_string(env_, text);
        return string_object(JsText::KindUtf8, text);
      }
      case DataIndex::Bytes:
        return js::make_buffer(env_, std::move(std::get<OctetString>(v).value));
      case DataIndex::Array:
        return array(std::get<Array>(v).items);
      case DataIndex::Object:
        return object(std::move(*std::get<ObjectNode>(v).object));
      case DataIndex::UtcTime:
        return js::make_date(env_, std::get<UtcTime>(v).value);
      case DataIndex::GeneralizedTime:
        return generalized_time(std::get<GeneralizedTime>(v));
      case DataIndex::Unknown:
        return js::make_arraybuffer(env_, std::move(std::get<RawData>(v).value));
      case DataIndex::Null:
        return js::make_null(env_);
      case DataIndex::Undefined:
        return js::make_undefined(env_);
    }
    return ErrorKind::MalformedData;  // Not reached: every alternative is handled above.
  }

  Result<napi_value> object(ASN1Object&& object) {
    auto& v = object.value;
    switch (object.index()) {
      case ObjectIndex::Oid:
        return oid(std::get<OidValue>(v));
      case ObjectIndex::Set:
        return set(std::get<SetValue>(v));
      case ObjectIndex::String: {
        const auto& string = std::get<StringValue>(v);
        ASN1_TRY_ASSIGN(napi_value kind, kind_text(string.kind));
        return string_object(kind, string.value);
      }
      case ObjectIndex::Date:
        return date(std::get<DateValue>(v));
      case ObjectIndex::BitString:
        return bit_string(std::get<BitStringValue>(v));
      case ObjectIndex::Struct:
        return structure(std::get<Struct>(v).items);
      case ObjectIndex::Context:
        return context(std::get<ContextValue>(v));
    }
    return ErrorKind::MalformedData;  // Not reached: every alternative is handled above.
  }

  // A plain object with `fields` in order.
  Result<napi_value> make(std::initializer_list<Field> fields) {
    std::array<napi_property_descriptor, kMaxFields> properties;
    size_t count = 0;
    for (const Field& field : fields) {
      ASN1_TRY_ASSIGN(napi_value key, strings_.get(field.key));
      properties[count++] = js::data_property(key, field.value);
    }
    return js::make_object_with(env_, std::span(properties.data(), count));
  }

  // A "kind" value: cached when it is one of the fixed texts.
  Result<napi_value> kind_text(std::string_view kind) {
    if (auto cached = cached_kind(kind)) return strings_.get(*cached);
    return js::make_string(env_, kind);
  }

  Result<napi_value> string_object(napi_value kind, std::string_view text) {
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeString));
    ASN1_TRY_ASSIGN(napi_value value, js::make_string(env_, text));
    return make({{JsText::Type, type}, {JsText::Kind, kind}, {JsText::Value, value}});
  }

  Result<napi_value> string_object(JsText kind, std::string_view text) {
    ASN1_TRY_ASSIGN(napi_value kind_value, strings_.get(kind));
    return string_object(kind_value, text);
  }

  Result<napi_value> date_object(std::optional<napi_value> kind, const DateTime& time) {
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeDate));
    ASN1_TRY_ASSIGN(napi_value date, js::make_date(env_, time));
    if (!kind) return make({{JsText::Type, type}, {JsText::Date, date}});
    return make({{JsText::Type, type}, {JsText::Kind, *kind}, {JsText::Date, date}});
  }

  Result<napi_value> generalized_time(const GeneralizedTime& time) {
    if (year_of(DateTime{time.value.seconds + time.offset, 0}) >= kPlainDateYear)
      return js::make_date(env_, time.value);
    ASN1_TRY_ASSIGN(napi_value kind, strings_.get(JsText::KindGeneral));
    return date_object(kind, time.value);
  }

  Result<napi_value> date(const DateValue& value) {
    if (!value.kind) return date_object(std::nullopt, value.date);
    ASN1_TRY_ASSIGN(napi_value kind, kind_text(*value.kind));
    return date_object(kind, value.date);
  }

  Result<napi_value> oid(const OidValue& value) {
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeOid));
    ASN1_TRY_ASSIGN(napi_value text, js::make_string(env_, value.oid));
    return make({{JsText::Type, type}, {JsText::Oid, text}});
  }

  // The value is a plain string when its kind is the one its text would be
  // given anyway, so that it encodes back to the same type.
  Result<napi_value> set(const SetValue& value) {
    ASN1_TRY_ASSIGN(napi_value name, oid(value.name));
    const auto string_type = string_type_of_kind(value.value.kind);
    if (!string_type) return ErrorKind::UnknownStringFormat;
    napi_value attribute;
    if (*string_type == natural_string_type(value.value.value)) {
      ASN1_TRY_ASSIGN(attribute, js::make_string(env_, value.value.value));
    } else {
      ASN1_TRY_ASSIGN(napi_value kind, kind_text(value.value.kind));
      ASN1_TRY_ASSIGN(attribute, string_object(kind, value.value.value));
    }
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeSet));
    return make({{JsText::Type, type}, {JsText::Name, name}, {JsText::Value, attribute}});
  }

  Result<napi_value> bit_string(BitStringValue& value) {
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeBitString));
    ASN1_TRY_ASSIGN(napi_value bits, js::make_buffer(env_, std::move(value.bits)));
    if (!value.unused_bits) return make({{JsText::Type, type}, {JsText::Value, bits}});
    ASN1_TRY_ASSIGN(napi_value unused, js::make_uint32(env_, *value.unused_bits));
    return make({{JsText::Type, type}, {JsText::Value, bits}, {JsText::UnusedBits, unused}});
  }

  Result<napi_value> array(std::vector<ASN1Data>& items) {
    ASN1_TRY_ASSIGN(napi_value out, js::make_array(env_, items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
      ASN1_TRY_ASSIGN(napi_value element, node(std::move(items[i])));
      ASN1_TRY(js::set_element(env_, out, static_cast<uint32_t>(i), element));
    }
    return out;
  }

  // Each field name string serves both as an element of fieldNames and as
  // the key of its value.
  Result<napi_value> structure(std::vector<ASN1Data>& items) {
    ASN1_TRY_ASSIGN(napi_value names, js::make_array(env_, items.size()));
    std::vector<napi_property_descriptor> fields;
    fields.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      ASN1_TRY_ASSIGN(napi_value name, js::make_string(env_, "field_" + std::to_string(i)));
      ASN1_TRY(js::set_element(env_, names, static_cast<uint32_t>(i), name));
      ASN1_TRY_ASSIGN(napi_value element, node(std::move(items[i])));
      fields.push_back(js::data_property(name, element));
    }
    ASN1_TRY_ASSIGN(napi_value values, js::make_object_with(env_, fields));
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeStruct));
    return make({{JsText::Type, type}, {JsText::FieldNames, names}, {JsText::Value, values}});
  }

  Result<napi_value> context(ContextValue& value) {
    ASN1_TRY_ASSIGN(napi_value type, strings_.get(JsText::TypeContext));
    ASN1_TRY_ASSIGN(napi_value kind, kind_text(value.kind));
    ASN1_TRY_ASSIGN(napi_value tag, js::make_uint32(env_, value.tag));
    ASN1_TRY_ASSIGN(napi_value contains, node(std::move(*value.value)));
    return make({{JsText::Type, type}, {JsText::Kind, kind}, {JsText::Value, tag}, {JsText::Contains, contains}});
  }

  napi_env env_;
  JsStrings& strings_;
  size_t depth_ = 0;
};

}  // namespace

Result<napi_value> ToJs::convert(ASN1Data&& node) { return Converter(env_, strings_).node(std::move(node)); }

}  // namespace asn1::addon
