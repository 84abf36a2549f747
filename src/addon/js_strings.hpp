// The property keys and fixed value texts of the addon's JavaScript shapes,
// numbered once for the per-environment string cache.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "napi/strings.hpp"

namespace asn1::addon {

enum class JsText : uint8_t {
  // Property keys.
  Type, Kind, Value, Oid, Name, Date, FieldNames, UnusedBits, Contains,
  // Values of "type".
  TypeOid, TypeSet, TypeString, TypeDate, TypeBitString, TypeStruct, TypeContext,
  // Values of "kind".
  KindUtf8, KindIa5, KindPrintable, KindGeneral, KindUtc, KindExplicit, KindImplicit,
  Count,
};

inline constexpr std::array<std::string_view, static_cast<size_t>(JsText::Count)> kJsTexts = {
    "type", "kind", "value", "oid", "name", "date", "fieldNames", "unusedBits", "contains",
    "oid", "set", "string", "date", "bitstring", "struct", "context",
    "utf8", "ia5", "printable", "general", "utc", "explicit", "implicit",
};

// The cached "kind" text equal to `text`, if there is one.
constexpr std::optional<JsText> cached_kind(std::string_view text) {
  for (auto k = static_cast<size_t>(JsText::KindUtf8); k < kJsTexts.size(); ++k)
    if (kJsTexts[k] == text) return static_cast<JsText>(k);
  return std::nullopt;
}

// The addon's strings within one call.
class JsStrings {
 public:
  explicit JsStrings(napi_env env) : set_(env, kJsTexts) {}
  [[nodiscard]] Result<napi_value> get(JsText text) { return set_.get(static_cast<size_t>(text)); }

 private:
  js::StringSet<kJsTexts.size()> set_;
};

}  // namespace asn1::addon
