#include "bridge/value_program.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/der_writer.hpp"
#include "core/limits.hpp"
#include "core/local_time.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "core/type_messages.hpp"

namespace asn1::bridge {

HostError corrupt_program() { return {status::kGenericFailure, "asn1-native: corrupt value program"}; }

namespace {

HostError nesting_too_deep() {
  return {status::kInvalidArg, "Nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
}

HostError invalid_date() { return {status::kDateExpected, "Found invalid date"}; }

// Declares `lhs` from a read of the program; a read past its end makes the
// program corrupt.
#define ASN1_READ(lhs, read) ASN1_READ_AT(lhs, read, ASN1_TRY_CONCAT(asn1_read_, __LINE__))
#define ASN1_READ_AT(lhs, read, tmp)  \
  auto tmp = (read);                  \
  if (!tmp) return corrupt_program(); \
  lhs = *tmp

// Node-API's conversion of a number to int64: fractions toward zero, NaN and
// infinities 0, the rest saturated.
int64_t host_int64(double number) {
  if (!std::isfinite(number)) return 0;
  if (number >= 9.2233720368547758e18) return INT64_MAX;
  if (number <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(number);
}

// The instant of a Date's milliseconds: nothing for NaN or a value outside
// the years a DateTime holds.
std::optional<DateTime> instant_of(double millis) {
  if (std::isnan(millis)) return std::nullopt;
  const int64_t whole = host_int64(millis);
  if (whole < kMinDateMillis || whole > kMaxDateMillis) return std::nullopt;
  return from_unix_millis(whole);
}

std::string_view kind_of(StringType type) {
  for (const auto& kind : string_kinds())
    if (kind.type == type) return kind.name;
  return {};
}

std::string_view text_of(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A recorded type; a corrupt number reads as Undefined.
int value_type(uint8_t number) { return number <= static_cast<uint8_t>(JsType::BigInt) ? number : 0; }

constexpr uint32_t kNotKept = 0xFFFFFFFF;

// One value of a program, read and checked. Texts and octets are views of
// the program or of the kept byte strings; the DER of identifiers, made
// once for the check, is held by the plan.
struct PlannedValue {
  explicit PlannedValue(ValueOp code) : op(code) {}

  ValueOp op;                         // End: closes the Array, Struct or Context before it
  uint8_t small = 0;                  // Context: explicit; BitString: unused bits; Text: StringType;
                                      // Date: 1 for UTCTime; Oid, OidUnits, Set: 1 when writable
  uint32_t tag = 0;                   // Context
  int64_t integer = 0;                // Number and Int64; BigInt: its index in the plan
  DateTime instant;                   // Date and DateObject
  int32_t offset = 0;                 // DateObject: the local offset
  uint32_t oid_at = 0, oid_size = 0;  // Oid, OidUnits, Set: the identifier's TLV in the plan
  std::string_view kind, text;        // Set, StringObject, DateObject kind; Text, Set, StringObject
  std::span<const uint8_t> octets;    // Bytes, BitString
  uint32_t kept = kNotKept;           // Bytes, BitString: the kept byte string the octets are
};

// The checked values of one program in program order, with what they need
// kept beside them. Kept per thread for the next program unless it grew
// large: reading or writing one never runs JavaScript, so never starts
// another.
struct Plan {
  std::vector<PlannedValue> values;
  Bytes oids;
  std::vector<BigInt> big_integers;
  std::vector<size_t> marks;
  std::vector<Gap> gaps;  // offsets from the end of the DER until it is written
  DerWriter out;
  Arcs parsed;  // of the identifier being read

  std::span<const uint8_t> oid_of(const PlannedValue& value) const {
    return std::span(oids).subspan(value.oid_at, value.oid_size);
  }
  void reset() {
    constexpr size_t kKeptValues = 4096, kKeptArcs = 16384;
    if (values.capacity() > kKeptValues || oids.capacity() > kKeptArcs || parsed.capacity() > kKeptArcs)
      *this = Plan();
    values.clear();
    oids.clear();
    big_integers.clear();
    marks.clear();
    gaps.clear();
    out.clear();
  }
};

thread_local Plan thread_plan;

// The TLV of each identifier text met lately, or nothing for a text that is
// accepted but that the writer refuses: texts repeat from value to value
// (the names of a certificate's attributes, its algorithms), and each is
// parsed and written once. Per thread, and emptied when full, since callers
// choose the texts.
class OidMemo {
 public:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using Entry = std::optional<Bytes>;

  const Entry* find(std::string_view text) {
    Recent& recent = recent_[recent_slot(text)];
    if (recent.text && *recent.text == text) return recent.entry;
    auto found = entries_.find(text);
    if (found == entries_.end()) return nullptr;
    recent = {&found->first, &found->second};
    return &found->second;
  }
  const Entry& add(std::string_view text, Entry entry) {
    constexpr size_t kMaxEntries = 4096;
    if (entries_.size() == kMaxEntries) {
      entries_.clear();
      recent_.fill({});
    }
    return entries_.emplace(std::string(text), std::move(entry)).first->second;
  }

 private:
  // The entries found lately, by a hash of their last octets and length that
  // costs less than the table's own: a slot another text took is only a miss.
  struct Recent {
    const std::string* text = nullptr;
    const Entry* entry = nullptr;
  };
  static constexpr size_t kRecentBits = 8;
  static size_t recent_slot(std::string_view text) {
    uint64_t tail = text.size();
    const size_t n = std::min<size_t>(text.size(), 8);
    for (size_t i = text.size() - n; i < text.size(); ++i) tail = tail << 8 | static_cast<uint8_t>(text[i]);
    return static_cast<size_t>((tail * 0x9E3779B97F4A7C15) >> (64 - kRecentBits));
  }

  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
  std::array<Recent, size_t{1} << kRecentBits> recent_{};
};

thread_local OidMemo oid_memo;

// The identifiers the reader's check accepted, numbered in the order met, so
// that the reader names each by its number instead of writing its text
// again. Numbers stay valid for the thread's life, since readers keep them:
// past kMaxRefs, or for texts longer than kMaxRefText, none are given,
// which bounds the memory callers' texts can hold.
class OidRefs {
 public:
  // The number of a text the check accepted, whose TLV (or refusal) is `entry`.
  std::optional<uint32_t> number(std::string_view text, const OidMemo::Entry& entry) {
    constexpr size_t kMaxRefs = 4096, kMaxRefText = 128;
    if (auto found = numbers_.find(text); found != numbers_.end()) return found->second;
    if (entries_.size() == kMaxRefs || text.size() > kMaxRefText) return std::nullopt;
    const auto ref = static_cast<uint32_t>(entries_.size());
    entries_.push_back(entry);
    numbers_.emplace(std::string(text), ref);
    return ref;
  }
  // The entry numbered `ref`; null for a number never given.
  const OidMemo::Entry* find(uint32_t ref) const { return ref < entries_.size() ? &entries_[ref] : nullptr; }

 private:
  std::unordered_map<std::string, uint32_t, OidMemo::Hash, std::equal_to<>> numbers_;
  std::vector<OidMemo::Entry> entries_;
};

thread_local OidRefs oid_refs;

// The TLV of a checked identifier's arcs, or nothing when the writer refuses them.
OidMemo::Entry oid_tlv(std::span<const uint32_t> arcs) {
  DerWriter out;
  if (!out.object_identifier(arcs)) return std::nullopt;
  return Bytes(out.bytes().begin(), out.bytes().end());
}

// Reads a program front to back into the plan; a child never reads past its
// parent's end, because every read goes through take().
class ProgramReader {
 public:
  ProgramReader(std::span<const uint8_t> program, std::span<const Bytes> kept, Plan& plan)
      : rest_(program), kept_(kept), plan_(plan) {
    plan_.reset();
  }
  ProgramReader(const ProgramReader&) = delete;
  ProgramReader& operator=(const ProgramReader&) = delete;

  bool at_end() const { return rest_.empty() && kept_used_ == kept_.size(); }

  // The text of the last Oid operation read and its TLV, valid until the
  // next program is read: the text is a view of the program.
  struct CheckedOid {
    std::string_view text;
    const OidMemo::Entry* tlv = nullptr;
  };
  const CheckedOid& last_oid() const { return last_oid_; }

  [[nodiscard]] Result<void> node(size_t depth) {
    if (depth > kMaxDepth) return nesting_too_deep();
    ASN1_READ(uint8_t code, u8());
    const auto op = static_cast<ValueOp>(code);
    // Filled where it is kept; a member's value added after it may move it.
    PlannedValue& value = plan_.values.emplace_back(op);
    switch (op) {
      case ValueOp::Undefined:
      case ValueOp::Null:
      case ValueOp::True:
      case ValueOp::False:
        break;
      case ValueOp::Number: {
        ASN1_READ(double number, f64());
        value.integer = host_int64(number);
        break;
      }
      case ValueOp::Int64: {
        ASN1_READ(uint64_t bits, u64());
        value.integer = static_cast<int64_t>(bits);
        break;
      }
      case ValueOp::BigInt: {
        ASN1_TRY_ASSIGN(value.integer, big_integer());
        break;
      }
      case ValueOp::Text: {
        ASN1_TRY_ASSIGN(value.text, text());
        value.small = static_cast<uint8_t>(infer_string_kind(value.text));
        break;
      }
      case ValueOp::Bytes: {
        ASN1_TRY(owned_octets(value));
        break;
      }
      case ValueOp::Date:
        ASN1_TRY(plain_date(value));
        break;
      case ValueOp::Array:
      case ValueOp::Struct:
        return items(depth);
      case ValueOp::Oid:
      case ValueOp::OidUnits:
      case ValueOp::OidRef:
        ASN1_TRY(oid(op, value));
        break;
      case ValueOp::Set:
        ASN1_TRY(set(value));
        break;
      case ValueOp::StringObject:
        ASN1_TRY(string_object(value));
        break;
      case ValueOp::DateObject:
        ASN1_TRY(date_object(value));
        break;
      case ValueOp::BitString: {
        ASN1_READ(value.small, u8());
        ASN1_TRY(owned_octets(value));
        break;
      }
      case ValueOp::Context:
        return context(value, depth);
      case ValueOp::Fail:
        return stopped();
      case ValueOp::End:
        return corrupt_program();
    }
    return {};
  }

 private:
  // The fixed-size reads give nothing past the end of the program; every
  // caller reports that as a corrupt program. Plain optionals, not Results:
  // a program is hundreds of reads.
  std::optional<std::span<const uint8_t>> take(size_t n) {
    if (n > rest_.size()) return std::nullopt;
    auto taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }
  std::optional<uint8_t> u8() {
    if (rest_.empty()) return std::nullopt;
    const uint8_t octet = rest_[0];
    rest_ = rest_.subspan(1);
    return octet;
  }
  std::optional<uint32_t> u32() {
    auto bytes = take(4);
    if (!bytes) return std::nullopt;
    const auto& b = *bytes;
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  std::optional<uint64_t> u64() {
    auto bytes = take(8);
    if (!bytes) return std::nullopt;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | (*bytes)[i];
    return bits;
  }
  std::optional<double> f64() {
    auto bits = u64();
    if (!bits) return std::nullopt;
    double value;
    std::memcpy(&value, &*bits, sizeof value);
    return value;
  }
  Result<void> owned_octets(PlannedValue& value) {
    ASN1_READ(uint32_t length, u32());
    if (length != kKeptOctets) {
      ASN1_READ(value.octets, take(length));
      return {};
    }
    if (kept_used_ == kept_.size()) return corrupt_program();
    value.kept = static_cast<uint32_t>(kept_used_);
    value.octets = kept_[kept_used_++];
    return {};
  }
  Result<std::string_view> text() {
    ASN1_READ(uint32_t length, u32());
    ASN1_READ(auto bytes, take(length));
    if (!is_valid_utf8(bytes)) return corrupt_program();
    return text_of(bytes);
  }
  // UTF-16 units as UTF-8; a lone surrogate is refused as the host's text
  // reading refuses it.
  Result<std::string> units() {
    ASN1_READ(uint32_t count, u32());
    ASN1_READ(auto bytes, take(size_t{count} * 2));
    auto text = utf16be_to_utf8(bytes);
    if (!text) return HostError{status::kInvalidArg, "invalid utf-16: lone surrogate found"};
    return text;
  }

  // The items up to End, then End itself.
  Result<void> items(size_t depth) {
    while (true) {
      if (!rest_.empty() && rest_[0] == static_cast<uint8_t>(ValueOp::End)) {
        rest_ = rest_.subspan(1);
        plan_.values.emplace_back(ValueOp::End);
        return {};
      }
      ASN1_TRY(node(depth + 1));
    }
  }

  Result<int64_t> big_integer() {
    ASN1_READ(uint8_t negative, u8());
    ASN1_TRY_ASSIGN(std::string_view hex, text());
    auto magnitude = hex_decode(hex);
    if (!magnitude || negative > 1) return corrupt_program();
    plan_.big_integers.push_back(BigInt::from_be_magnitude(*magnitude, negative == 1));
    return static_cast<int64_t>(plan_.big_integers.size() - 1);
  }

  // A two-digit year names only 1950..2049; every other year needs four digits.
  Result<void> plain_date(PlannedValue& value) {
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return ErrorKind::MalformedData;
    value.instant = *instant;
    value.small = utc_time_can_carry(*instant) ? 1 : 0;
    return {};
  }

  // The identifier of an Oid, OidUnits or OidRef operation, checked (for an
  // OidRef, when its number was given), its TLV kept by the plan.
  Result<void> oid(ValueOp op, PlannedValue& value) {
    if (op == ValueOp::OidRef) {
      ASN1_READ(uint32_t ref, u32());
      const OidMemo::Entry* tlv = oid_refs.find(ref);
      if (!tlv) return corrupt_program();
      plan_identifier(*tlv, value);
      return {};
    }
    std::string units_text;
    std::string_view text;
    if (op == ValueOp::Oid) {
      ASN1_TRY_ASSIGN(text, this->text());
    } else {
      ASN1_TRY_ASSIGN(units_text, units());
      text = units_text;
    }
    const OidMemo::Entry* tlv = oid_memo.find(text);
    if (!tlv) {
      ASN1_TRY(check_oid_text(text, plan_.parsed));
      tlv = &oid_memo.add(text, oid_tlv(plan_.parsed));
    }
    plan_identifier(*tlv, value);
    if (op == ValueOp::Oid) last_oid_ = {text, tlv};
    return {};
  }
  // Records the identifier's TLV in the plan, or, for one the writer refuses, that it is refused.
  void plan_identifier(const OidMemo::Entry& tlv, PlannedValue& value) {
    value.small = tlv.has_value() ? 1 : 0;
    if (!tlv) return;
    value.oid_at = static_cast<uint32_t>(plan_.oids.size());
    value.oid_size = static_cast<uint32_t>(tlv->size());
    plan_.oids.insert(plan_.oids.end(), tlv->begin(), tlv->end());
  }

  Result<void> set(PlannedValue& value) {
    ASN1_READ(uint8_t name_op, u8());
    if (name_op == static_cast<uint8_t>(ValueOp::Fail)) return stopped();
    const auto name_kind = static_cast<ValueOp>(name_op);
    if (name_kind != ValueOp::Oid && name_kind != ValueOp::OidUnits && name_kind != ValueOp::OidRef)
      return corrupt_program();
    ASN1_TRY(oid(name_kind, value));
    ASN1_READ(uint8_t op, u8());
    if (op == static_cast<uint8_t>(ValueOp::Text)) {
      ASN1_TRY_ASSIGN(value.text, text());
      value.kind = kind_of(infer_string_kind(value.text));
      return {};
    }
    if (op == static_cast<uint8_t>(ValueOp::StringObject)) return string_object(value);
    if (op == static_cast<uint8_t>(ValueOp::Fail)) return stopped();
    return corrupt_program();
  }

  Result<void> string_object(PlannedValue& value) {
    ASN1_TRY_ASSIGN(value.kind, text());
    ASN1_TRY_ASSIGN(value.text, text());
    // A kind that names no string type is the writer's to refuse.
    const StringKind* kind = string_kind_named(value.kind);
    if (kind && kind->accepts && !kind->accepts(value.text)) return ErrorKind::InvalidStringEncoding;
    return {};
  }

  Result<void> date_object(PlannedValue& value) {
    ASN1_TRY_ASSIGN(value.kind, text());
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return invalid_date();
    const std::optional<int32_t> offset = local_utc_offset(instant->seconds);
    if (!offset) return invalid_date();
    // A UTCTime is refused where the local year would not choose one for
    // the other kinds.
    if (value.kind == "utc" && !date_takes_utc_time(*instant, *offset)) return ErrorKind::InvalidUtcTime;
    value.instant = *instant;
    value.offset = *offset;
    return {};
  }

  // The Context, the contained value, then End.
  Result<void> context(PlannedValue& value, size_t depth) {
    ASN1_READ(value.small, u8());
    ASN1_READ(value.tag, u32());
    if (value.small > 1) return corrupt_program();
    ASN1_TRY(node(depth + 1));
    plan_.values.emplace_back(ValueOp::End);
    return {};
  }

  // The failure that stopped the JavaScript reader.
  Failure stopped() {
    auto reason = u8();
    if (!reason) return corrupt_program();
    switch (static_cast<FailReason>(*reason)) {
      case FailReason::Kind: {
        auto kind = u8();
        if (!kind || *kind >= kErrorKinds.size()) return corrupt_program();
        return static_cast<ErrorKind>(*kind);
      }
      case FailReason::TooDeep:
        return nesting_too_deep();
      case FailReason::Mismatch:
      case FailReason::OptionalMismatch: {
        auto name = text();
        auto expected = u8();
        auto actual = u8();
        if (!name || !expected || !actual) return corrupt_program();
        const int want = value_type(*expected), got = value_type(*actual);
        std::string message = *reason == static_cast<uint8_t>(FailReason::Mismatch)
                                  ? type_mismatch_message(want, got)
                                  : optional_mismatch_message(want, got);
        return property_mismatch(*name, HostError{status::kInvalidArg, std::move(message)});
      }
      case FailReason::NotArray:
        return HostError{status::kArrayExpected, "Object is not array"};
      case FailReason::FieldName: {
        auto actual = u8();
        if (!actual) return corrupt_program();
        return HostError{status::kInvalidArg,
                         "expect String, got: " + std::string(js_type_name(value_type(*actual)))};
      }
      case FailReason::NoEncoding:
        // Symbols, functions and externals have no ASN.1 form; refused as a
        // read of them as a Buffer would refuse them.
        return HostError{status::kInvalidArg, ""};
    }
    return corrupt_program();
  }

  std::span<const uint8_t> rest_;
  std::span<const Bytes> kept_;
  size_t kept_used_ = 0;
  Plan& plan_;
  CheckedOid last_oid_;
};

// Writes the plan last value first, as DER is written: an End marks where
// the members of the value opened before them end.
class PlanWriter {
 public:
  PlanWriter(Plan& plan, KeptOctets mode) : plan_(plan), out_(plan.out), mode_(mode) {}

  // The DER, held by the plan's writer.
  [[nodiscard]] Result<std::span<const uint8_t>> write() && {
    for (auto value = plan_.values.rbegin(); value != plan_.values.rend(); ++value) ASN1_TRY(put(*value));
    if (!plan_.marks.empty()) return corrupt_program();
    // Written last first: in DER order the gaps run the other way.
    const size_t size = out_.mark();
    std::reverse(plan_.gaps.begin(), plan_.gaps.end());
    for (Gap& gap : plan_.gaps) gap.offset = size - gap.offset;
    return out_.bytes();
  }

 private:
  Result<void> put(const PlannedValue& value) {
    switch (value.op) {
      case ValueOp::End:
        plan_.marks.push_back(out_.mark());
        return {};
      case ValueOp::Array:
      case ValueOp::Struct: {
        ASN1_TRY_ASSIGN(size_t mark, opened());
        out_.close_sequence(mark);
        return {};
      }
      case ValueOp::Context: {
        ASN1_TRY_ASSIGN(size_t mark, opened());
        return out_.close_context(value.small == 1, value.tag, mark);
      }
      case ValueOp::Undefined:
        return {};
      case ValueOp::Null:
        out_.null();
        return {};
      case ValueOp::True:
      case ValueOp::False:
        out_.boolean(value.op == ValueOp::True);
        return {};
      case ValueOp::Number:
      case ValueOp::Int64:
        out_.integer(value.integer);
        return {};
      case ValueOp::BigInt:
        out_.integer(plan_.big_integers[static_cast<size_t>(value.integer)]);
        return {};
      case ValueOp::Text:
        out_.string(static_cast<StringType>(value.small), value.text);
        return {};
      case ValueOp::Bytes:
        if (leaves_out(value)) {
          out_.octet_string_gap(value.octets.size());
          return {};
        }
        out_.octet_string(value.octets);
        return {};
      case ValueOp::Date:
        return value.small ? out_.utc_time(value.instant) : out_.generalized_time(value.instant);
      case ValueOp::Oid:
      case ValueOp::OidUnits:
      case ValueOp::OidRef:
        return identifier(value);
      case ValueOp::Set: {
        const size_t mark = out_.mark();
        ASN1_TRY(out_.character_string(value.kind, value.text));
        ASN1_TRY(identifier(value));
        out_.close_attribute(mark);
        return {};
      }
      case ValueOp::StringObject:
        return out_.character_string(value.kind, value.text);
      case ValueOp::DateObject:
        return out_.date(value.kind, value.instant, value.offset);
      case ValueOp::BitString:
        if (leaves_out(value)) {
          out_.bit_string_gap(value.small, value.octets.size());
          return {};
        }
        out_.bit_string(value.small, value.octets);
        return {};
      case ValueOp::Fail:
        break;
    }
    return corrupt_program();
  }

  // Whether the value's octets are left out; if so, the gap they leave is
  // recorded, as its end's distance from the end of the DER.
  bool leaves_out(const PlannedValue& value) {
    if (mode_ != KeptOctets::LeftOut || value.kept == kNotKept) return false;
    plan_.gaps.push_back({out_.mark() + value.octets.size(), value.kept});
    return true;
  }

  Result<void> identifier(const PlannedValue& value) {
    if (!value.small) return ErrorKind::UnknownOid;
    out_.raw(plan_.oid_of(value));
    return {};
  }

  // Where the members of the value being closed began.
  Result<size_t> opened() {
    if (plan_.marks.empty()) return corrupt_program();
    const size_t mark = plan_.marks.back();
    plan_.marks.pop_back();
    return mark;
  }

  Plan& plan_;
  DerWriter& out_;
  KeptOctets mode_;
};

}  // namespace

Result<WrittenValue> encode_value_program(std::span<const uint8_t> program, std::span<const Bytes> kept) {
  std::span<const Gap> gaps;
  return encode_value_program(program, kept, KeptOctets::Copied, gaps);
}

Result<WrittenValue> encode_value_program(std::span<const uint8_t> program, std::span<const Bytes> kept,
                                          KeptOctets mode, std::span<const Gap>& gaps) {
  Plan& plan = thread_plan;
  ProgramReader reader(program, kept, plan);
  ASN1_TRY(reader.node(0));
  if (!reader.at_end()) return corrupt_program();
  auto der = PlanWriter(plan, mode).write();
  gaps = plan.gaps;
  if (der) return WrittenValue{*der, std::nullopt};
  // The writer's refusals are the encoding's to report; a corrupt plan is not one.
  if (der.failure().host()) return std::move(der).failure();
  const ErrorKind* kind = der.failure().kind();
  return WrittenValue{{}, kind ? *kind : ErrorKind::InvalidDataEncoding};
}

NodeCheck check_value_node(std::span<const uint8_t> program) {
  ProgramReader reader(program, {}, thread_plan);
  if (!reader.node(0).ok() || !reader.at_end()) return {};
  if (program[0] != static_cast<uint8_t>(ValueOp::Oid)) return {true, std::nullopt};
  const auto& oid = reader.last_oid();
  return {true, oid_refs.number(oid.text, *oid.tlv)};
}

void fill_gaps(std::span<const uint8_t> der, std::span<const Gap> gaps, std::span<const Bytes> kept,
               uint8_t* out) {
  size_t at = 0;
  for (const Gap& gap : gaps) {
    std::memcpy(out + at, der.data() + at, gap.offset - at);
    const Bytes& octets = kept[gap.kept];
    if (!octets.empty()) std::memcpy(out + gap.offset, octets.data(), octets.size());
    at = gap.offset + octets.size();
  }
  if (at != der.size()) std::memcpy(out + at, der.data() + at, der.size() - at);
}

}  // namespace asn1::bridge
