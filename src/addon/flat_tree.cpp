#include "addon/flat_tree.hpp"

#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/limits.hpp"
#include "core/text.hpp"

namespace asn1::addon {
namespace {

// Integers within this bound travel as doubles and become BigInts in one step.
constexpr uint64_t kSafeIntegerBound = uint64_t{1} << 53;

bool is_ascii_only(std::string_view text) {
  for (unsigned char c : text)
    if (c > 0x7F) return false;
  return true;
}

class Flattener {
 public:
  explicit Flattener(Bytes& out) : out_(out) {}

  [[nodiscard]] Result<void> node(const ASN1Data& data, size_t depth) {
    if (depth > kMaxDepth) return ErrorKind::MalformedData;
    return std::visit([&](const auto& value) { return put(value, depth); }, data.value);
  }

 private:
  void op(FlatOp code) { out_.push_back(static_cast<uint8_t>(code)); }
  void u8(uint8_t value) { out_.push_back(value); }
  void u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void f64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void octets(std::span<const uint8_t> bytes) {
    u32(static_cast<uint32_t>(bytes.size()));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void text(std::string_view value) {
    octets({reinterpret_cast<const uint8_t*>(value.data()), value.size()});
  }
  void string_object(std::string_view kind, std::string_view value) {
    op(FlatOp::StringObject);
    text(kind);
    text(value);
  }
  void plain_text(std::string_view value) {
    op(FlatOp::Text);
    text(value);
  }
  void millis(const DateTime& time) { f64(static_cast<double>(to_unix_millis(time))); }

  Result<void> children(FlatOp code, const std::vector<ASN1Data>& items, size_t depth) {
    op(code);
    u32(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) ASN1_TRY(node(item, depth + 1));
    return {};
  }

  void integer(const BigInt& value) {
    const auto& words = value.words();
    if (words.empty() || (words.size() == 1 && words[0] < kSafeIntegerBound)) {
      double magnitude = words.empty() ? 0.0 : static_cast<double>(words[0]);
      op(FlatOp::SafeInteger);
      f64(value.is_negative() ? -magnitude : magnitude);
      return;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(words.size() * 16);
    for (size_t i = words.size(); i-- > 0;)
      for (int shift = 60; shift >= 0; shift -= 4) hex += kDigits[(words[i] >> shift) & 15];
    op(FlatOp::HexInteger);
    u8(value.is_negative() ? 1 : 0);
    text(hex);
  }

  Result<void> put(bool value, size_t) {
    op(value ? FlatOp::True : FlatOp::False);
    return {};
  }
  Result<void> put(int64_t value, size_t) {
    integer(BigInt::from_i64(value));
    return {};
  }
  Result<void> put(const BigInt& value, size_t) {
    integer(value);
    return {};
  }
  Result<void> put(const Text& s, size_t) {
    plain_text(s.value);
    return {};
  }
  Result<void> put(const PrintableString& s, size_t) {
    plain_text(s.value);
    return {};
  }
  Result<void> put(const Ia5String& s, size_t) {
    if (passes_printable_test(s.value))
      string_object("ia5", s.value);
    else
      plain_text(s.value);
    return {};
  }
  Result<void> put(const Utf8String& s, size_t) {
    if (!passes_printable_test(s.value) && !is_ascii_only(s.value))
      plain_text(s.value);
    else
      string_object("utf8", s.value);
    return {};
  }
  Result<void> put(const OctetString& s, size_t) {
    op(FlatOp::Buffer);
    octets(s.value);
    return {};
  }
  Result<void> put(const RawData& s, size_t) {
    op(FlatOp::ArrayBuffer);
    octets(s.value);
    return {};
  }
  Result<void> put(const Array& array, size_t depth) { return children(FlatOp::Array, array.items, depth); }
  Result<void> put(const UtcTime& time, size_t) {
    op(FlatOp::Date);
    millis(time.value);
    return {};
  }
  Result<void> put(const GeneralizedTime& time, size_t) {
    // The wall-clock year decides; the Date is the UTC instant either way.
    if (year_of(DateTime{time.value.seconds + time.offset, 0}) >= 2050) {
      op(FlatOp::Date);
    } else {
      op(FlatOp::DateObject);
      u8(1);
      text("general");
    }
    millis(time.value);
    return {};
  }
  Result<void> put(const Null&, size_t) {
    op(FlatOp::Null);
    return {};
  }
  Result<void> put(const Undefined&, size_t) {
    op(FlatOp::Undefined);
    return {};
  }
  Result<void> put(const ObjectNode& object, size_t depth) {
    if (!object.object) return ErrorKind::MalformedData;
    return std::visit([&](const auto& value) { return put_object(value, depth); }, object.object->value);
  }

  Result<void> put_object(const OidValue& oid, size_t) {
    op(FlatOp::Oid);
    text(oid.oid);
    return {};
  }
  Result<void> put_object(const SetValue& set, size_t) {
    const std::string& kind = set.value.kind;
    StringType type;
    if (kind == "ia5")
      type = StringType::Ia5;
    else if (kind == "printable")
      type = StringType::Printable;
    else if (kind == "utf8")
      type = StringType::Utf8;
    else
      return ErrorKind::UnknownStringFormat;
    op(FlatOp::Set);
    text(set.name.oid);
    if (natural_string_type(set.value.value) == type)
      plain_text(set.value.value);
    else
      string_object(kind, set.value.value);
    return {};
  }
  Result<void> put_object(const StringValue& s, size_t) {
    string_object(s.kind, s.value);
    return {};
  }
  Result<void> put_object(const DateValue& date, size_t) {
    op(FlatOp::DateObject);
    u8(date.kind ? 1 : 0);
    if (date.kind) text(*date.kind);
    millis(date.date);
    return {};
  }
  Result<void> put_object(const BitStringValue& bits, size_t) {
    op(FlatOp::BitString);
    u8(bits.unused_bits ? 1 : 0);
    u8(bits.unused_bits.value_or(0));
    octets(bits.bits);
    return {};
  }
  Result<void> put_object(const Struct& s, size_t depth) { return children(FlatOp::Struct, s.items, depth); }
  Result<void> put_object(const ContextValue& context, size_t depth) {
    if (!context.value) return ErrorKind::MalformedData;
    op(FlatOp::Context);
    text(context.kind);
    f64(context.tag);
    return node(*context.value, depth + 1);
  }

  Bytes& out_;
};

}  // namespace

Result<void> flatten(const ASN1Data& node, Bytes& program) { return Flattener(program).node(node, 0); }

void append_array_header(Bytes& program, uint32_t count) {
  program.push_back(static_cast<uint8_t>(FlatOp::Array));
  for (int i = 0; i < 4; ++i) program.push_back(static_cast<uint8_t>(count >> (8 * i)));
}

}  // namespace asn1::addon
