// The ASN.1 value model: ASN1Data nodes and ASN1Object composites, a strictly
// hierarchical tree of owned values, plus the decoder view of one TLV.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/bigint.hpp"
#include "core/datetime.hpp"

namespace asn1 {

using Bytes = std::vector<uint8_t>;

// The octets a host reports at `data`; no data (a detached ArrayBuffer)
// reads as empty.
inline std::span<const uint8_t> octets_at(const void* data, size_t length) {
  if (!data || !length) return {};
  return {static_cast<const uint8_t*>(data), length};
}

struct ASN1Data;
struct ASN1Object;

// ASN1Data alternatives. The variant index of each is its fixed order number
// (and its context tag number in the struct CHOICE form).
struct Text {
  std::string value;
};  // other character string types
struct PrintableString {
  std::string value;
};
struct Ia5String {
  std::string value;
};
struct Utf8String {
  std::string value;
};
struct OctetString {
  Bytes value;
};  // the "Bytes" alternative
struct Array {
  std::vector<ASN1Data> items;
};
struct ObjectNode {
  std::unique_ptr<ASN1Object> object;
};
struct UtcTime {
  DateTime value;
};
struct GeneralizedTime {
  DateTime value;
  int32_t offset = 0;
};
struct RawData {
  Bytes value;
};  // the "Unknown" alternative
struct Null {};
struct Undefined {};

enum class DataIndex : uint8_t {
  Bool,
  Integer,
  BigInteger,
  Text,
  PrintableString,
  Ia5String,
  Utf8String,
  Bytes,
  Array,
  Object,
  UtcTime,
  GeneralizedTime,
  Unknown,
  Null,
  Undefined,
};

using DataVariant =
    std::variant<bool, int64_t, BigInt, Text, PrintableString, Ia5String, Utf8String, OctetString, Array,
                 ObjectNode, UtcTime, GeneralizedTime, RawData, Null, Undefined>;

struct ASN1Data {
  DataVariant value;

  DataIndex index() const { return static_cast<DataIndex>(value.index()); }
};

struct OidValue {
  std::string oid;
};
struct StringValue {
  std::string value;
  std::string kind;
};
struct SetValue {
  OidValue name;
  StringValue value;
};
struct DateValue {
  std::optional<std::string> kind;
  DateTime date;
  int32_t offset = 0;  // seconds east of UTC
};
struct BitStringValue {
  Bytes bits;  // the octets after the unused-bits octet
  std::optional<uint8_t> unused_bits;
};
struct Struct {
  std::vector<ASN1Data> items;
};
struct ContextValue {
  std::string kind;  // "explicit" or "implicit"
  std::unique_ptr<ASN1Data> value;
  uint32_t tag = 0;
};

enum class ObjectIndex : uint8_t { Oid, Set, String, Date, BitString, Struct, Context };

using ObjectVariant =
    std::variant<OidValue, SetValue, StringValue, DateValue, BitStringValue, Struct, ContextValue>;

struct ASN1Object {
  ObjectVariant value;

  ObjectIndex index() const { return static_cast<ObjectIndex>(value.index()); }
};

inline ASN1Data make_object(ObjectVariant object) {
  return ASN1Data{ObjectNode{std::make_unique<ASN1Object>(ASN1Object{std::move(object)})}};
}

enum class TagClass : uint8_t { Universal, Context };

enum class ValueKind : uint8_t {
  Bool,
  Integer,
  BigInteger,
  OtherString,
  String,
  OctetString,
  Sequence,
  Object,
  Time,
  Null,
  Unknown,
  Undefined,
};

// What the first identifier octet of a TLV says: tag number, class,
// constructed flag and the decoding routine that applies.
struct TagFacts {
  uint32_t tag = 5;
  TagClass tag_class = TagClass::Universal;
  bool constructed = false;
  ValueKind kind = ValueKind::Null;
};

// One TLV's bytes (identifier first, trailing octets kept and ignored) with
// the facts classified from its first octet.
struct DecoderRecord : TagFacts {
  Bytes data;
};

}  // namespace asn1
