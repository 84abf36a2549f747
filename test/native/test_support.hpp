// Helpers for the core tests: hex input and a one-line rendering of decoded
// trees, so that table rows can state expected results compactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/local_time.hpp"
#include "core/model.hpp"
#include "core/text.hpp"

namespace asn1::test {

// Installs a local time at a fixed offset from UTC (seconds east) on this
// thread for one test, and leaves local time unknown after it.
class OffsetScope {
 public:
  explicit OffsetScope(int32_t offset) : offset_(offset) { set_local_offset_source(fixed, &offset_); }
  ~OffsetScope() { set_local_offset_source(nullptr, nullptr); }
  OffsetScope(const OffsetScope&) = delete;
  OffsetScope& operator=(const OffsetScope&) = delete;

 private:
  static std::optional<int32_t> fixed(void* context, int64_t) { return *static_cast<int32_t*>(context); }
  int32_t offset_;
};

// Hex text with optional spaces to bytes; aborts the test binary on a typo.
inline Bytes hex(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits.push_back(c);
  auto bytes = hex_decode(digits);
  if (!bytes) std::abort();
  return std::move(*bytes);
}

inline std::string hex_of(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

inline std::string describe(const ASN1Data& data);

inline std::string describe_items(const std::vector<ASN1Data>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += describe(items[i]);
  }
  out += ']';
  return out;
}

inline std::string describe(const ASN1Object& object) {
  struct Visitor {
    std::string operator()(const OidValue& v) const { return "oid:" + v.oid; }
    std::string operator()(const SetValue& v) const {
      return "set:" + v.name.oid + "=" + v.value.kind + ":" + v.value.value;
    }
    std::string operator()(const StringValue& v) const { return "string:" + v.value; }
    std::string operator()(const DateValue&) const { return "date"; }
    std::string operator()(const BitStringValue& v) const {
      return "bits:" + hex_of(v.bits) + "/" + (v.unused_bits ? std::to_string(*v.unused_bits) : "-");
    }
    std::string operator()(const Struct& v) const { return "struct" + describe_items(v.items); }
    std::string operator()(const ContextValue& v) const {
      return v.kind + std::to_string(v.tag) + "(" + describe(*v.value) + ")";
    }
  };
  return std::visit(Visitor{}, object.value);
}

inline std::string describe(const ASN1Data& data) {
  struct Visitor {
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(int64_t v) const { return "int:" + std::to_string(v); }
    std::string operator()(const BigInt& v) const { return "big:" + v.to_decimal(); }
    std::string operator()(const Text& v) const { return "text:" + v.value; }
    std::string operator()(const PrintableString& v) const { return "printable:" + v.value; }
    std::string operator()(const Ia5String& v) const { return "ia5:" + v.value; }
    std::string operator()(const Utf8String& v) const { return "utf8:" + v.value; }
    std::string operator()(const OctetString& v) const { return "bytes:" + hex_of(v.value); }
    std::string operator()(const Array& v) const { return "array" + describe_items(v.items); }
    std::string operator()(const ObjectNode& v) const { return describe(*v.object); }
    std::string operator()(const UtcTime& v) const {
      return "utc:" + std::to_string(v.value.seconds) + "." + std::to_string(v.value.nanos);
    }
    std::string operator()(const GeneralizedTime& v) const {
      return "gen:" + std::to_string(v.value.seconds) + "." + std::to_string(v.value.nanos);
    }
    std::string operator()(const RawData& v) const { return "raw:" + hex_of(v.value); }
    std::string operator()(const Null&) const { return "null"; }
    std::string operator()(const Undefined&) const { return "undefined"; }
  };
  return std::visit(Visitor{}, data.value);
}

// "error:" and the error kind's name or the parse message.
inline std::string describe(const Failure& failure) {
  if (auto* kind = failure.kind()) return "error:" + std::string(error_kind_name(*kind));
  return "error:" + failure.display();
}

// The rendering of a value, or of the failure.
template <typename T, typename Render>
std::string outcome(Result<T> result, Render render) {
  return result ? render(result.value()) : describe(result.failure());
}

// `depth` nested definite-length TLVs around `core`, the identifier of level
// i (outermost 0) being cycle[i % cycle.size()]. Built inside out in linear time.
inline Bytes nest(const Bytes& cycle, size_t depth, const Bytes& core) {
  std::vector<Bytes> headers(depth);
  size_t length = core.size();
  for (size_t level = depth; level-- > 0;) {
    Bytes& header = headers[level];
    header.push_back(cycle[level % cycle.size()]);
    if (length < 0x80) {
      header.push_back(static_cast<uint8_t>(length));
    } else {
      Bytes digits;
      for (size_t n = length; n > 0; n >>= 8) digits.insert(digits.begin(), static_cast<uint8_t>(n));
      header.push_back(static_cast<uint8_t>(0x80 | digits.size()));
      header.insert(header.end(), digits.begin(), digits.end());
    }
    length += header.size();
  }
  Bytes out;
  out.reserve(length);
  for (const Bytes& header : headers) out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), core.begin(), core.end());
  return out;
}

// `depth` indefinite-length levels of identifier `id` around `core`.
inline Bytes nest_indefinite(uint8_t id, size_t depth, const Bytes& core) {
  Bytes out;
  for (size_t i = 0; i < depth; ++i) out.insert(out.end(), {id, 0x80});
  out.insert(out.end(), core.begin(), core.end());
  for (size_t i = 0; i < depth; ++i) out.insert(out.end(), {0x00, 0x00});
  return out;
}

// A nesting row: input that decodes, or fails with MalformedData.
struct NestingRow {
  const char* name;
  Bytes input;
  bool ok;
};

inline void expect_nesting_rows(std::span<const NestingRow> rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto result = decode(classify(row.input));
    EXPECT_EQ(result.ok(), row.ok);
    if (!row.ok) {
      EXPECT_TRUE(result.failure().is_kind(ErrorKind::MalformedData));
    }
  }
}

}  // namespace asn1::test
