/*
 * Rebuilds a tree of ASN1Data from a byte program written on the JavaScript side. Each value is an
 * operation byte followed by its operands, lists run until an End byte, and octets are either
 * inline or moved out of a separate list of kept buffers, in order. ProgramReader consumes both
 * front to back, recursing through node for nested values and gathering list items on a per-thread
 * stack. A failure met by the JavaScript reader travels in the program as a Fail operation and
 * comes out as the failure of the whole read; bytes that do not parse are reported as a corrupt
 * program.
 */
#include "addon/value_program.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "core/limits.hpp"
#include "core/local_time.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "napi/call.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// Both bounds are inclusive: the first millisecond of kMinYear and the last one of kMaxYear, found
// by stepping back one from the start of the year after it.
const int64_t kMinMillis = days_from_civil(kMinYear, 1, 1) * 86'400'000;
const int64_t kMaxMillis = days_from_civil(kMaxYear + 1, 1, 1) * 86'400'000 - 1;

HostError corrupt() { return {status::kGenericFailure, "asn1-native: corrupt value program"}; }

HostError nesting_too_deep() {
  return {status::kInvalidArg, "Nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
}

HostError invalid_date() { return {status::kDateExpected, "Found invalid date"}; }

// Node-API's conversion of a number to int64: fractions toward zero, NaN and
// infinities 0, the rest saturated.
int64_t host_int64(double number) {
  if (!std::isfinite(number)) return 0;
  // The constant is 2^63, one more than INT64_MAX, so equality must saturate too: casting a double
  // outside the range of int64_t is undefined.
  if (number >= 9.2233720368547758e18) return INT64_MAX;
  if (number <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(number);
}

// The instant of a Date's milliseconds: nothing for NaN or a value outside
// the years a DateTime holds.
std::optional<DateTime> instant_of(double millis) {
  // Tested before the conversion, because host_int64 turns NaN into 0, which would pass as the
  // first instant of 1970.
  if (std::isnan(millis)) return std::nullopt;
  const int64_t whole = host_int64(millis);
  if (whole < kMinMillis || whole > kMaxMillis) return std::nullopt;
  return from_unix_millis(whole);
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x7F; });
}

std::string kind_of(StringType type) {
  if (type == StringType::Printable) return "printable";
  return type == StringType::Ia5 ? "ia5" : "utf8";
}

// Only texts whose every character PrintableString carries are written as one.
ASN1Data string_node(std::string text) {
  // Texts that are not Printable but still fit Ia5 become Ia5String, and the rest Utf8String.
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

// The items of the Arrays and Structs being read, innermost last, gathered
// here so that each list is moved out in one allocation of its exact size.
// Kept per thread for the next program, up to kKeptItems: reading one never
// starts another.
thread_local std::vector<ASN1Data> pending_items;
// Counts the capacity of the vector, not its current items: a larger one is given back when the
// reader ends.
constexpr size_t kKeptItems = 4096;

// A number past the last napi_valuetype reads as undefined, so the cast cannot produce a value
// outside the enum.
napi_valuetype value_type(uint8_t number) {
  return number <= napi_bigint ? static_cast<napi_valuetype>(number) : napi_undefined;
}

// Reads a program front to back; a child never reads past its parent's end,
// because every read goes through take().
class ProgramReader {
 public:
  ProgramReader(std::span<const uint8_t> program, std::span<Bytes> kept)
      : rest_(program), kept_(kept), pending_(pending_items) {}
  // Items left by a failure go with the reader.
  ~ProgramReader() {
    pending_.clear();
    // clear keeps the capacity; swapping with an empty vector is what releases the memory.
    if (pending_.capacity() > kKeptItems) std::vector<ASN1Data>().swap(pending_);
  }
  ProgramReader(const ProgramReader&) = delete;
  ProgramReader& operator=(const ProgramReader&) = delete;

  // Kept buffers count as well as bytes: one that no operation claimed means the program and the
  // list do not belong together.
  bool at_end() const { return rest_.empty() && kept_.empty(); }

  // Reads one operation with all its operands and children. The root has depth 0 and each list
  // item or context content is one deeper, so a value at kMaxDepth is still read and one at
  // kMaxDepth + 1 is refused, which also bounds the recursion.
  [[nodiscard]] Result<ASN1Data> node(size_t depth) {
    if (depth > kMaxDepth) return nesting_too_deep();
    ASN1_TRY_ASSIGN(uint8_t op, u8());
    switch (static_cast<ValueOp>(op)) {
      case ValueOp::Undefined:
        return ASN1Data{Undefined{}};
      case ValueOp::Null:
        return ASN1Data{Null{}};
      case ValueOp::True:
        return ASN1Data{true};
      case ValueOp::False:
        return ASN1Data{false};
      case ValueOp::Number: {
        ASN1_TRY_ASSIGN(double number, f64());
        // 2.9 becomes 2 and NaN becomes 0; integers needing exact 64-bit values arrive as Int64 or
        // BigInt instead.
        return ASN1Data{host_int64(number)};
      }
      case ValueOp::BigInt:
        return big_integer();
      case ValueOp::Int64: {
        ASN1_TRY_ASSIGN(uint64_t bits, u64());
        return ASN1Data{static_cast<int64_t>(bits)};
      }
      case ValueOp::Text: {
        ASN1_TRY_ASSIGN(std::string value, text());
        return string_node(std::move(value));
      }
      case ValueOp::Bytes: {
        ASN1_TRY_ASSIGN(Bytes bytes, owned_octets());
        return ASN1Data{OctetString{std::move(bytes)}};
      }
      case ValueOp::Date:
        return plain_date();
      case ValueOp::Array: {
        Array array;
        ASN1_TRY(items(array.items, depth));
        return ASN1Data{std::move(array)};
      }
      case ValueOp::Oid:
      case ValueOp::PlainOid:
        return object(oid(static_cast<ValueOp>(op)));
      case ValueOp::Set:
        return object(set());
      case ValueOp::StringObject:
        return object(string_object());
      case ValueOp::DateObject:
        return object(date_object());
      case ValueOp::BitString:
        return object(bit_string());
      case ValueOp::Struct: {
        Struct members;
        ASN1_TRY(items(members.items, depth));
        return make_object(std::move(members));
      }
      case ValueOp::Context:
        return object(context(depth));
      case ValueOp::Fail:
        return stopped();
      // items consumes the End of its own list, so one that reaches this switch stands where a
      // value was due; it is corrupt, as is an unknown operation byte.
      case ValueOp::End:
        break;
    }
    return corrupt();
  }

 private:
  // Passes a failed read on unchanged, or wraps the value read as a node.
  template <typename T>
  static Result<ASN1Data> object(Result<T> value) {
    if (!value) return std::move(value).failure();
    return make_object(std::move(value).value());
  }

  Result<std::span<const uint8_t>> take(size_t n) {
    // Compared with what is left before anything is cut off, so a failed take consumes nothing.
    if (n > rest_.size()) return corrupt();
    auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  Result<uint8_t> u8() {
    ASN1_TRY_ASSIGN(auto bytes, take(1));
    return bytes[0];
  }
  Result<uint32_t> u32() {
    ASN1_TRY_ASSIGN(auto bytes, take(4));
    // Least significant byte first: 01 02 00 00 reads as 513. The casts keep the shift by 24 out
    // of signed int.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }
  Result<uint64_t> u64() {
    ASN1_TRY_ASSIGN(auto bytes, take(8));
    uint64_t bits = 0;
    // Starts from the last byte, which is the most significant, to match the byte order of u32.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    return bits;
  }
  Result<double> f64() {
    ASN1_TRY_ASSIGN(uint64_t bits, u64());
    double value;
    // Copies the bit pattern; a cast of the integer would convert its value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  Result<std::span<const uint8_t>> octets() {
    ASN1_TRY_ASSIGN(uint32_t length, u32());
    return take(length);
  }
  Result<Bytes> owned_octets() {
    ASN1_TRY_ASSIGN(uint32_t length, u32());
    // This length is a marker and no octets follow it in the program. The next kept buffer is
    // moved out without a copy, so the buffers must be listed in the order in which their
    // operations are read.
    if (length == kKeptOctets) {
      if (kept_.empty()) return corrupt();
      Bytes bytes = std::move(kept_.front());
      kept_ = kept_.subspan(1);
      return bytes;
    }
    ASN1_TRY_ASSIGN(auto bytes, take(length));
    return Bytes(bytes.begin(), bytes.end());
  }
  Result<std::string> text() {
    ASN1_TRY_ASSIGN(auto bytes, octets());
    if (!is_valid_utf8(bytes)) return corrupt();
    return std::string(bytes.begin(), bytes.end());
  }
  // UTF-16 units as UTF-8; a lone surrogate is refused as the host's text
  // reading refuses it.
  Result<std::string> units() {
    ASN1_TRY_ASSIGN(uint32_t count, u32());
    // The count is widened before doubling, so that with a 64-bit size_t a large count cannot wrap
    // to a small length.
    ASN1_TRY_ASSIGN(auto bytes, take(size_t{count} * 2));
    auto text = utf16be_to_utf8(bytes);
    if (!text) return HostError{status::kInvalidArg, "invalid utf-16: lone surrogate found"};
    return text;
  }

  // Reads items up to this list's End and moves them into out. All open lists share pending_: if
  // an outer list has gathered two items when an inner one begins, the inner starts at 2, takes
  // everything from there on at its End, and leaves the outer's two in place.
  Result<void> items(std::vector<ASN1Data>& out, size_t depth) {
    // An index rather than an iterator, since pushes by this list or a nested one may reallocate
    // the vector.
    const size_t start = pending_.size();
    while (true) {
      // Looked at before node is called, which makes an empty list valid. With no bytes left the
      // test fails and node reports the program as corrupt, so a missing End cannot loop.
      if (!rest_.empty() && rest_[0] == static_cast<uint8_t>(ValueOp::End)) {
        rest_ = rest_.subspan(1);
        const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(start);
        out.reserve(pending_.size() - start);
        std::move(first, pending_.end(), std::back_inserter(out));
        pending_.erase(first, pending_.end());
        return {};
      }
      ASN1_TRY_ASSIGN(ASN1Data item, node(depth + 1));
      // An Undefined item writes nothing, so it is not kept.
      if (item.index() != DataIndex::Undefined) pending_.push_back(std::move(item));
    }
  }

  // The operands are a sign byte, 0 or 1, then the magnitude as hexadecimal text, most significant
  // byte first.
  Result<ASN1Data> big_integer() {
    ASN1_TRY_ASSIGN(uint8_t negative, u8());
    ASN1_TRY_ASSIGN(std::string hex, text());
    auto magnitude = hex_decode(hex);
    if (!magnitude || negative > 1) return corrupt();
    return ASN1Data{BigInt::from_be_magnitude(*magnitude, negative == 1)};
  }

  // A bare Date carries no local offset; date_object, by contrast, records one and fails with a
  // different error for an invalid date.
  Result<ASN1Data> plain_date() {
    ASN1_TRY_ASSIGN(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return ErrorKind::MalformedData;
    // A two-digit year names only 1950..2049; every other year needs four digits.
    if (utc_time_can_carry(*instant)) return ASN1Data{UtcTime{*instant}};
    return ASN1Data{GeneralizedTime{*instant, 0}};
  }

  // The identifier of an Oid or a PlainOid operation.
  Result<OidValue> oid(ValueOp op) {
    ASN1_TRY_ASSIGN(std::string text, op == ValueOp::PlainOid ? this->text() : units());
    ASN1_TRY(check_oid_text(text));
    return OidValue{std::move(text)};
  }

  // The operands are two nested operations, the name and then the value, and either may be a Fail
  // instead. A plain Text value has its kind inferred from its characters, while a StringObject
  // brings its own.
  Result<SetValue> set() {
    ASN1_TRY_ASSIGN(uint8_t name_op, u8());
    if (name_op == static_cast<uint8_t>(ValueOp::Fail)) return stopped();
    const auto name_kind = static_cast<ValueOp>(name_op);
    if (name_kind != ValueOp::Oid && name_kind != ValueOp::PlainOid) return corrupt();
    ASN1_TRY_ASSIGN(OidValue name, oid(name_kind));
    ASN1_TRY_ASSIGN(uint8_t op, u8());
    if (op == static_cast<uint8_t>(ValueOp::Text)) {
      ASN1_TRY_ASSIGN(std::string text, this->text());
      std::string kind = kind_of(infer_string_kind(text));
      return SetValue{std::move(name), StringValue{std::move(text), std::move(kind)}};
    }
    if (op == static_cast<uint8_t>(ValueOp::StringObject)) {
      ASN1_TRY_ASSIGN(StringValue value, string_object());
      return SetValue{std::move(name), std::move(value)};
    }
    if (op == static_cast<uint8_t>(ValueOp::Fail)) return stopped();
    return corrupt();
  }

  Result<StringValue> string_object() {
    ASN1_TRY_ASSIGN(std::string kind, text());
    ASN1_TRY_ASSIGN(std::string value, text());
    // Only these two kinds restrict the characters; any other kind text is kept as given.
    if ((kind == "printable" && !is_printable_string(value)) || (kind == "ia5" && !is_ascii(value)))
      return ErrorKind::InvalidStringEncoding;
    return StringValue{std::move(value), std::move(kind)};
  }

  Result<DateValue> date_object() {
    ASN1_TRY_ASSIGN(std::string kind, text());
    ASN1_TRY_ASSIGN(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return invalid_date();
    // Asked for at the date's own instant, as the offset of a zone changes over the year and
    // through history.
    const std::optional<int32_t> offset = local_utc_offset(instant->seconds);
    if (!offset) return invalid_date();
    if (kind == "utc") {
      // The local year decides as for the other kinds, and a two-digit year
      // must still name the UTC year.
      const int64_t local_year = civil_from_seconds(instant->seconds + *offset).year;
      if (local_year >= 2050 || !utc_time_can_carry(*instant)) return ErrorKind::InvalidUtcTime;
    }
    return DateValue{std::move(kind), *instant, *offset};
  }

  Result<BitStringValue> bit_string() {
    ASN1_TRY_ASSIGN(uint8_t unused, u8());
    ASN1_TRY_ASSIGN(Bytes bits, owned_octets());
    return BitStringValue{std::move(bits), unused};
  }

  Result<ContextValue> context(size_t depth) {
    ASN1_TRY_ASSIGN(uint8_t is_explicit, u8());
    ASN1_TRY_ASSIGN(uint32_t tag, u32());
    if (is_explicit > 1) return corrupt();
    // The content counts as one level of nesting, like a list item, so chains of contexts meet the
    // same depth limit.
    ASN1_TRY_ASSIGN(ASN1Data inner, node(depth + 1));
    return ContextValue{is_explicit ? "explicit" : "implicit", std::make_unique<ASN1Data>(std::move(inner)),
                        tag};
  }

  // The failure that stopped the JavaScript reader.
  Failure stopped() {
    auto reason = u8();
    if (!reason) return reason.failure();
    switch (static_cast<FailReason>(*reason)) {
      case FailReason::Kind: {
        auto kind = u8();
        // The bound is checked before the cast, so only a number within kErrorKinds becomes an
        // ErrorKind.
        if (!kind || *kind >= kErrorKinds.size()) return corrupt();
        return static_cast<ErrorKind>(*kind);
      }
      case FailReason::TooDeep:
        return nesting_too_deep();
      case FailReason::Mismatch:
      case FailReason::OptionalMismatch: {
        // All three are read before any is tested; if one fails, what the later ones read does not
        // matter, as the result is corrupt either way.
        auto name = text();
        auto expected = u8();
        auto actual = u8();
        if (!name || !expected || !actual) return corrupt();
        const napi_valuetype want = value_type(*expected), got = value_type(*actual);
        std::string message = *reason == static_cast<uint8_t>(FailReason::Mismatch)
                                  ? js::type_mismatch_message(want, got)
                                  : js::optional_mismatch_message(want, got);
        return js::property_mismatch(name->c_str(), HostError{status::kInvalidArg, std::move(message)});
      }
      case FailReason::NotArray:
        return HostError{status::kArrayExpected, "Object is not array"};
      case FailReason::FieldName: {
        auto actual = u8();
        if (!actual) return corrupt();
        return HostError{status::kInvalidArg,
                         "expect String, got: " + std::string(js::type_name(value_type(*actual)))};
      }
      case FailReason::NoEncoding:
        // Symbols, functions and externals have no ASN.1 form; refused as a
        // read of them as a Buffer would refuse them.
        return HostError{status::kInvalidArg, ""};
    }
    return corrupt();
  }

  std::span<const uint8_t> rest_;
  std::span<Bytes> kept_;           // those not yet moved into the tree
  std::vector<ASN1Data>& pending_;  // pending_items, looked up once
};

}  // namespace

// Leftover bytes or buffers turn a successful read into a corrupt program. They are not checked
// after a failure, which stops reading midway and is returned as it is.
Result<ASN1Data> read_value_program(std::span<const uint8_t> program, std::span<Bytes> kept) {
  ProgramReader reader(program, kept);
  auto tree = reader.node(0);
  if (tree && !reader.at_end()) return corrupt();
  return tree;
}

// Tells whether the bytes form exactly one complete value by building it and throwing it away. No
// kept buffers are supplied, so octets marked as kept make it false, as does a Fail operation.
bool value_node_stands(std::span<const uint8_t> program) {
  ProgramReader reader(program, {});
  return reader.node(0).ok() && reader.at_end();
}

// The limits instant_of applies: a Date at either value converts, one a millisecond beyond does
// not.
int64_t min_date_millis() { return kMinMillis; }
int64_t max_date_millis() { return kMaxMillis; }

}  // namespace asn1::addon
