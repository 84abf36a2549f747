#include "bridge/value_program.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bigint.hpp"
#include "core/der_forward.hpp"
#include "core/limits.hpp"
#include "core/local_time.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "core/type_messages.hpp"

// Inlines every call a function makes into it: the reading loop runs
// hundreds of times a program, and inlined its state need
// not be stored and loaded again around each call (a tenth fewer
// instructions per certificate). Sanitized builds keep the calls: there,
// inlining everything makes this file take minutes to compile, and they
// check the same code.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASN1_SANITIZED_BUILD 1
#endif
#endif
#if defined(_MSC_VER) || defined(__SANITIZE_ADDRESS__) || defined(ASN1_SANITIZED_BUILD)
#define ASN1_FLATTEN
#else
#define ASN1_FLATTEN __attribute__((flatten))
#endif

namespace asn1::bridge {

HostError corrupt_program() { return {status::kGenericFailure, "asn1-native: corrupt value program"}; }

namespace {

HostError nesting_too_deep() {
  return {status::kInvalidArg, "Nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
}

HostError invalid_date() { return {status::kDateExpected, "Found invalid date"}; }

// Declares `lhs` from a read of the program; a read past its end (or text
// that is not UTF-8) makes the program corrupt.
#define ASN1_READ(lhs, read) ASN1_READ_AT(lhs, read, ASN1_TRY_CONCAT(asn1_read_, __LINE__))
#define ASN1_READ_AT(lhs, read, tmp)        \
  auto tmp = (read);                        \
  if (!tmp) return fail(corrupt_program()); \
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

std::string_view text_of(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A recorded type; a corrupt number reads as Undefined.
int value_type(uint8_t number) { return number <= static_cast<uint8_t>(JsType::BigInt) ? number : 0; }

// The TLV of each identifier text met lately, or nothing for a text that is
// accepted but that the writer refuses: texts repeat from value to value
// (the names of a certificate's attributes, its algorithms), and each is
// parsed and written once. Per thread. Emptied only between programs, when
// it has grown full, since callers choose the texts: the plan points into it.
class OidMemo {
 public:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using Entry = std::optional<Bytes>;

  const Entry* find(std::string_view text) {
    const Edges edges = edges_of(text);
    Recent& recent = recent_[recent_slot(edges, text.size())];
    if (recent.entry && recent.size == text.size() && recent.edges == edges &&
        (text.size() <= 16 || *recent.text == text))
      return recent.entry;
    auto found = entries_.find(text);
    if (found == entries_.end()) return nullptr;
    recent = {edges, text.size(), &found->first, &found->second};
    return &found->second;
  }
  const Entry& add(std::string_view text, Entry entry) {
    return entries_.emplace(std::string(text), std::move(entry)).first->second;
  }
  // Called before each program, never while a plan points into the memo.
  void trim() {
    constexpr size_t kMaxEntries = 4096;
    if (entries_.size() < kMaxEntries) return;
    entries_.clear();
    recent_.fill({});
  }

 private:
  // The first and last eight octets of a text, overlapping when it is
  // shorter than 16 and zero-extended when shorter than 8: two texts of the
  // same length up to 16 octets are equal when their edges are.
  struct Edges {
    uint64_t head = 0, tail = 0;
    bool operator==(const Edges&) const = default;
  };
  static Edges edges_of(std::string_view text) {
    Edges edges;
    const size_t n = text.size();
    if (n >= 8) {
      std::memcpy(&edges.head, text.data(), 8);
      std::memcpy(&edges.tail, text.data() + n - 8, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, text.data(), 4);
      std::memcpy(&tail, text.data() + n - 4, 4);
      edges = {head, tail};
    } else {
      for (char c : text) edges.head = edges.head << 8 | static_cast<uint8_t>(c);
    }
    return edges;
  }

  // The entries found lately, by a hash of their edges and length that
  // costs less than the table's own: a slot another text took is only a miss.
  struct Recent {
    Edges edges;
    size_t size = 0;
    const std::string* text = nullptr;
    const Entry* entry = nullptr;
  };
  static constexpr size_t kRecentBits = 8;
  static size_t recent_slot(const Edges& edges, size_t size) {
    const uint64_t mixed = (edges.head * 0x9E3779B97F4A7C15) ^ (edges.tail + size);
    return static_cast<size_t>((mixed * 0xC2B2AE3D27D4EB4F) >> (64 - kRecentBits));
  }

  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
  std::array<Recent, size_t{1} << kRecentBits> recent_{};
};

thread_local OidMemo oid_memo;

// The identifiers the reader's check accepted, numbered in the order met, so
// that the reader names each by its number instead of writing its text
// again. Numbers stay valid for the thread's life, since readers keep them:
// past kMaxRefs, or for texts longer than kMaxRefText, none are given,
// which bounds the memory callers' texts can hold. Entries are only added
// by a check, never while a plan points into them.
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

// The state one program is read and written with, kept per thread for the
// next program unless it grew large: reading one never runs JavaScript, so
// never starts another.
struct Plan {
  ForwardDer der;
  Bytes magnitude;        // of the BigInt being written
  Bytes twos_complement;  // its contents
  std::vector<Gap> gaps;
  Arcs parsed;  // of the identifier being read

  void reset() {
    constexpr size_t kKeptElements = 16384;
    if (magnitude.capacity() > kKeptElements || twos_complement.capacity() > kKeptElements ||
        gaps.capacity() > kKeptElements || parsed.capacity() > kKeptElements)
      *this = Plan();
    der.clear();
    gaps.clear();
    oid_memo.trim();
  }
};

thread_local Plan thread_plan;

// Reads a program front to back and writes its DER in the same pass, one
// loop over its nodes with the open Arrays, Structs and Contexts on a stack
// of its own; every read goes through take() or u8(), so none runs past the
// end. Each part returns whether it stands, keeping the failure when not:
// plain booleans, not Results, since a program is hundreds of reads.
//
// A node the reader accepts may still be refused by the writer (an
// identifier or string kind it has no DER for, a time it cannot write, an
// implicit tag around nothing): the reader's failures come first, wherever
// they are, and of the writer's refusals the one reported is that of the
// last node in program order, a Context counting as placed before what it
// holds: the order in which a writer going from the end would meet them,
// which callers have always been given. A later refusal replaces an earlier
// one; a Context's replaces only those before it.
class ProgramReader {
 public:
  ProgramReader(std::span<const uint8_t> program, std::span<const std::span<const uint8_t>> kept,
                KeptOctets mode, Plan& plan)
      : at_(program.data()),
        end_(program.data() + program.size()),
        kept_(kept),
        mode_(mode),
        plan_(plan),
        der_(plan.der),
        memo_(oid_memo) {
    plan_.reset();
  }
  ProgramReader(const ProgramReader&) = delete;
  ProgramReader& operator=(const ProgramReader&) = delete;

  bool at_end() const { return at_ == end_ && kept_used_ == kept_.size(); }

  // Reads the one node at the front, nested nodes with it.
  [[nodiscard]] Result<void> node() {
    if (nodes()) return {};
    return std::move(*failure_);
  }
  // The writer's refusal of the node read, if any.
  const std::optional<Failure>& refusal() const { return refusal_; }

 private:
  // What a node is read in: the program itself (depth 0 alone), the items
  // of an Array or a Struct, or a Context.
  enum class Open : uint8_t { Program, Items, Context };
  // Where a value opened, and for a Context its tag.
  struct Opened {
    bool is_explicit;     // of a Context
    uint32_t tag;         // of a Context
    const uint8_t* node;  // of a Context: where what it holds begins in the program
    ForwardDer::Frame frame;
  };

  ASN1_FLATTEN bool nodes() {
    size_t depth = 0;  // of the node read next
    open_[0] = Open::Program;
    while (true) {
      // An End is no node: it closes Items at any depth.
      if (depth > kMaxDepth &&
          !(open_[depth] == Open::Items && at_ != end_ && *at_ == static_cast<uint8_t>(ValueOp::End)))
        return fail(nesting_too_deep());
      ASN1_READ(uint8_t code, u8());
      const auto op = static_cast<ValueOp>(code);
      switch (op) {
        case ValueOp::Array:
        case ValueOp::Struct: {
          open_[++depth] = Open::Items;
          opened_[depth].frame = der_.open_constructed();
          continue;
        }
        case ValueOp::Context: {
          ASN1_READ(uint8_t is_explicit, u8());
          ASN1_READ(uint32_t tag, u32());
          if (is_explicit > 1) return fail(corrupt_program());
          open_[++depth] = Open::Context;
          opened_[depth] = {is_explicit == 1, tag, at_, is_explicit ? der_.open_constructed() : der_.open()};
          continue;
        }
        case ValueOp::Fail:
          return fail(stopped());
        case ValueOp::End:
          if (open_[depth] != Open::Items) return fail(corrupt_program());
          der_.close_constructed(opened_[depth].frame, DerIdentifier::kConstructed, kTagSequence);
          --depth;
          break;
        // The nodes that hold no other node, each read and written in this
        // one switch: a second on the same code would cost a dispatch more.
        case ValueOp::Number:
          if (!number()) return false;
          break;
        case ValueOp::Int64:
          if (!int64()) return false;
          break;
        case ValueOp::BigInt:
          if (!big_integer()) return false;
          break;
        case ValueOp::Text:
          if (!plain_text()) return false;
          break;
        case ValueOp::Bytes:
          if (!octet_string()) return false;
          break;
        case ValueOp::Date:
          if (!plain_date()) return false;
          break;
        case ValueOp::Oid:
        case ValueOp::OidUnits:
        case ValueOp::OidRef: {
          const OidMemo::Entry* tlv = identifier(op);
          if (!tlv) return false;
          if (*tlv)
            der_.raw(**tlv);
          else
            refuse(ErrorKind::UnknownOid);
          break;
        }
        case ValueOp::Set:
          if (!set()) return false;
          break;
        case ValueOp::StringObject:
          if (!string_object()) return false;
          break;
        case ValueOp::DateObject:
          if (!date_object()) return false;
          break;
        case ValueOp::BitString:
          if (!bit_string()) return false;
          break;
        case ValueOp::Undefined:
          break;
        case ValueOp::Null:
          der_.tlv(kTagNull, {});
          break;
        case ValueOp::True:
        case ValueOp::False: {
          const uint8_t octet = op == ValueOp::True ? 0xFF : 0x00;
          der_.tlv(kTagBoolean, std::span(&octet, 1));
          break;
        }
        default:
          // A code the format does not name: corrupt, but of the writer's
          // failures, so ordered among its refusals.
          refuse(corrupt_program());
          break;
      }
      // Closes the Contexts the node just read completes, each holding one
      // node; an Array or a Struct runs to its End. An End that follows a
      // node, as most do, is taken here: a test of the next octet is a
      // branch predicted apart from the dispatch on every code.
      while (true) {
        while (open_[depth] == Open::Context) {
          close_context(opened_[depth]);
          --depth;
        }
        if (open_[depth] == Open::Program) return true;
        if (at_ == end_ || *at_ != static_cast<uint8_t>(ValueOp::End)) break;
        ++at_;
        der_.close_constructed(opened_[depth].frame, DerIdentifier::kConstructed, kTagSequence);
        --depth;
      }
    }
  }

  void close_context(const Opened& context) {
    if (context.is_explicit) {
      der_.close_constructed(context.frame, DerIdentifier::kContext | DerIdentifier::kConstructed, context.tag);
      return;
    }
    if (der_.close_implicit(context.frame, context.tag)) return;
    // A refusal of what it holds comes first.
    if (!refusal_ || refusal_at_ < context.node) {
      refusal_ = ErrorKind::UknownContext;
      refusal_at_ = context.node;
    }
  }

  void refuse(Failure refusal) {
    refusal_ = std::move(refusal);
    refusal_at_ = at_;
  }

  void integer(int64_t value) {
    uint8_t octets[sizeof value];
    der_.tlv(kTagInteger, integer_contents(value, octets));
  }
  bool number() {
    ASN1_READ(double number, f64());
    integer(host_int64(number));
    return true;
  }
  bool int64() {
    ASN1_READ(uint64_t bits, u64());
    integer(static_cast<int64_t>(bits));
    return true;
  }

  bool fail(Failure failure) {
    failure_ = std::move(failure);
    return false;
  }
  bool stands(Result<void> checked) { return checked.ok() || fail(std::move(checked).failure()); }

  // The fixed-size reads give nothing past the end of the program; every
  // caller reports that as a corrupt program.
  std::optional<std::span<const uint8_t>> take(size_t n) {
    if (n > static_cast<size_t>(end_ - at_)) return std::nullopt;
    const std::span<const uint8_t> taken(at_, n);
    at_ += n;
    return taken;
  }
  std::optional<uint8_t> u8() {
    if (at_ == end_) return std::nullopt;
    return *at_++;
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
  // A length and that many octets of text, not yet checked as UTF-8.
  std::optional<std::string_view> raw_text() {
    auto length = u32();
    if (!length) return std::nullopt;
    auto bytes = take(*length);
    if (!bytes) return std::nullopt;
    return text_of(*bytes);
  }
  // The same, checked.
  std::optional<std::string_view> text() {
    auto text = raw_text();
    if (!text || !is_valid_utf8(bytes_of(*text))) return std::nullopt;
    return text;
  }

  // The octets of a Bytes or BitString: held by the program, or the next
  // kept byte string, whose number `kept` then is.
  struct Octets {
    std::span<const uint8_t> octets;
    std::optional<uint32_t> kept;
  };
  bool owned_octets(Octets& out) {
    ASN1_READ(uint32_t length, u32());
    if (length != kKeptOctets) {
      ASN1_READ(out.octets, take(length));
      return true;
    }
    if (kept_used_ == kept_.size()) return fail(corrupt_program());
    out.kept = static_cast<uint32_t>(kept_used_);
    out.octets = kept_[kept_used_++];
    return true;
  }
  // Whether the octets are left as a gap, for the caller to fill.
  bool leaves_out(const Octets& octets) const { return octets.kept && mode_ == KeptOctets::LeftOut; }
  bool octet_string() {
    Octets octets;
    if (!owned_octets(octets)) return false;
    if (leaves_out(octets))
      der_.octet_string_gap(octets.octets.size(), *octets.kept);
    else
      der_.tlv(kTagOctetString, octets.octets);
    return true;
  }
  bool bit_string() {
    ASN1_READ(uint8_t unused_bits, u8());
    Octets octets;
    if (!owned_octets(octets)) return false;
    if (leaves_out(octets))
      der_.bit_string_gap(unused_bits, octets.octets.size(), *octets.kept);
    else
      der_.bit_string(unused_bits, octets.octets);
    return true;
  }
  // UTF-16 units as UTF-8; a lone surrogate is refused as the host's text
  // reading refuses it.
  bool units(std::string& text) {
    ASN1_READ(uint32_t count, u32());
    ASN1_READ(auto bytes, take(size_t{count} * 2));
    auto converted = utf16be_to_utf8(bytes);
    if (!converted) return fail(HostError{status::kInvalidArg, "invalid utf-16: lone surrogate found"});
    text = std::move(*converted);
    return true;
  }

  // Hexadecimal text that decodes is ASCII, so it needs no UTF-8 check of
  // its own: either failure makes the program corrupt.
  bool big_integer() {
    ASN1_READ(uint8_t negative, u8());
    ASN1_READ(std::string_view hex, raw_text());
    plan_.magnitude.clear();
    if (!hex_decode_into(hex, plan_.magnitude).ok() || negative > 1) return fail(corrupt_program());
    plan_.twos_complement.clear();
    BigInt::append_twos_complement(plan_.magnitude, negative == 1, plan_.twos_complement);
    der_.tlv(kTagInteger, plan_.twos_complement);
    return true;
  }

  // A string and the type it is written as; none when its kind names no
  // string type, which the writer refuses.
  struct Str {
    std::string_view text;
    std::optional<StringType> type;
  };
  void write(const Str& string) {
    if (string.type)
      der_.text(static_cast<uint32_t>(*string.type), string.text);
    else
      refuse(ErrorKind::UnknownStringFormat);
  }

  bool plain_text() {
    Str string;
    if (!plain_text(string)) return false;
    write(string);
    return true;
  }
  // A plain text, of the type its characters choose. Text of the printable
  // set alone, the usual case, is ASCII, so needs no UTF-8 check of its own.
  bool plain_text(Str& string) {
    ASN1_READ(string.text, raw_text());
    if (is_printable_string(string.text)) {
      string.type = StringType::Printable;
      return true;
    }
    if (!is_valid_utf8(bytes_of(string.text))) return fail(corrupt_program());
    string.type = infer_string_kind(string.text);
    return true;
  }

  bool string_object() {
    Str string;
    if (!string_object(string)) return false;
    write(string);
    return true;
  }
  // A kind that names a string type is ASCII, so needs no UTF-8 check.
  bool string_object(Str& string) {
    ASN1_READ(std::string_view kind_name, raw_text());
    const StringKind* kind = string_kind_named(kind_name);
    if (!kind && !is_valid_utf8(bytes_of(kind_name))) return fail(corrupt_program());
    ASN1_READ(string.text, this->text());
    // A kind that names no string type is the writer's to refuse.
    if (kind && kind->accepts && !kind->accepts(string.text)) return fail(ErrorKind::InvalidStringEncoding);
    if (kind) string.type = kind->type;
    return true;
  }

  // A two-digit year names only 1950..2049; every other year needs four digits.
  bool plain_date() {
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return fail(ErrorKind::MalformedData);
    time(*instant, utc_time_can_carry(*instant));
    return true;
  }

  bool date_object() {
    ASN1_READ(std::string_view kind, text());
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return fail(invalid_date());
    const std::optional<int32_t> offset = local_utc_offset(instant->seconds);
    if (!offset) return fail(invalid_date());
    // A UTCTime is refused where the local year would not choose one for
    // the other kinds.
    if (kind == "utc" && !date_takes_utc_time(*instant, *offset)) return fail(ErrorKind::InvalidUtcTime);
    time(*instant, kind == "utc" || (kind != "general" && date_takes_utc_time(*instant, *offset)));
    return true;
  }

  void time(const DateTime& instant, bool utc) {
    const Result<TimeText> text = utc ? utc_time_text(instant) : generalized_time_text(instant);
    if (!text) return refuse(text.failure());
    der_.text(utc ? kTagUtcTime : kTagGeneralizedTime, text.value());
  }

  // The TLV of the identifier of an Oid, OidUnits or OidRef operation,
  // checked (for an OidRef, when its number was given), as kept by the memo
  // or by the numbered identifiers: nothing when the writer refuses it.
  // Null, with the failure kept, when it does not stand.
  const OidMemo::Entry* identifier(ValueOp op) {
    if (op == ValueOp::OidRef) {
      auto ref = u32();
      if (!ref) return fail_null(corrupt_program());
      const OidMemo::Entry* tlv = oid_refs.find(*ref);
      if (!tlv) return fail_null(corrupt_program());
      return tlv;
    }
    if (op == ValueOp::OidUnits) {
      std::string text;
      if (!units(text)) return nullptr;
      const OidMemo::Entry* tlv = memo_.find(text);
      return tlv ? tlv : checked_identifier(text);
    }
    auto text = raw_text();
    if (!text) return fail_null(corrupt_program());
    // A text the memo holds was checked as UTF-8 when it was added.
    if (const OidMemo::Entry* tlv = memo_.find(*text)) return tlv;
    if (!is_valid_utf8(bytes_of(*text))) return fail_null(corrupt_program());
    return checked_identifier(*text);
  }
  // The TLV of an identifier text the memo does not hold, checked and added
  // to it; null, with the failure kept, when the text does not stand.
  const OidMemo::Entry* checked_identifier(std::string_view text) {
    if (!stands(check_oid_text(text, plan_.parsed))) return nullptr;
    return &memo_.add(text, object_identifier_tlv(plan_.parsed));
  }
  std::nullptr_t fail_null(Failure failure) {
    fail(std::move(failure));
    return nullptr;
  }

  // SET { SEQUENCE { identifier, string } }, written whole; of two
  // refusals, the string's, which DER puts last.
  bool set() {
    ASN1_READ(uint8_t name_op, u8());
    if (name_op == static_cast<uint8_t>(ValueOp::Fail)) return fail(stopped());
    const auto name_kind = static_cast<ValueOp>(name_op);
    if (name_kind != ValueOp::Oid && name_kind != ValueOp::OidUnits && name_kind != ValueOp::OidRef)
      return fail(corrupt_program());
    const OidMemo::Entry* name = identifier(name_kind);
    if (!name) return false;
    ASN1_READ(uint8_t op, u8());
    Str value;
    if (op == static_cast<uint8_t>(ValueOp::Text)) {
      if (!plain_text(value)) return false;
    } else if (op == static_cast<uint8_t>(ValueOp::StringObject)) {
      if (!string_object(value)) return false;
    } else if (op == static_cast<uint8_t>(ValueOp::Fail)) {
      return fail(stopped());
    } else {
      return fail(corrupt_program());
    }
    if (*name && value.type) {
      der_.attribute(**name, static_cast<uint32_t>(*value.type), value.text);
      return true;
    }
    if (!*name) refuse(ErrorKind::UnknownOid);
    if (!value.type) refuse(ErrorKind::UnknownStringFormat);
    return true;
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

  const uint8_t* at_;  // the rest of the program is [at_, end_)
  const uint8_t* end_;
  std::span<const std::span<const uint8_t>> kept_;
  size_t kept_used_ = 0;
  KeptOctets mode_;
  Plan& plan_;
  ForwardDer& der_;
  OidMemo& memo_;  // taken once: each use of a thread_local may cost a call
  std::optional<Failure> failure_;
  std::optional<Failure> refusal_;
  const uint8_t* refusal_at_ = nullptr;  // the end of what was read when it was refused
  // What each depth up to the node read next is in, and where it opened.
  std::array<Open, kMaxDepth + 2> open_;
  std::array<Opened, kMaxDepth + 2> opened_;
};

}  // namespace

Result<WrittenValue> encode_value_program(std::span<const uint8_t> program,
                                          std::span<const std::span<const uint8_t>> kept) {
  std::span<const Gap> gaps;
  return encode_value_program(program, kept, KeptOctets::Copied, gaps);
}

Result<WrittenValue> encode_value_program(std::span<const uint8_t> program,
                                          std::span<const std::span<const uint8_t>> kept, KeptOctets mode,
                                          std::span<const Gap>& gaps) {
  Plan& plan = thread_plan;
  ProgramReader reader(program, kept, mode, plan);
  ASN1_TRY(reader.node());
  if (!reader.at_end()) return corrupt_program();
  gaps = {};
  if (const std::optional<Failure>& refusal = reader.refusal()) {
    // The writer's refusals are the encoding's to report; a corrupt program is not one.
    if (refusal->host()) return *refusal;
    const ErrorKind* kind = refusal->kind();
    return WrittenValue{{}, kind ? *kind : ErrorKind::InvalidDataEncoding};
  }
  const std::span<const uint8_t> der = plan.der.assemble(plan.gaps);
  gaps = plan.gaps;
  return WrittenValue{der, std::nullopt};
}

NodeCheck check_value_node(std::span<const uint8_t> program) {
  ProgramReader reader(program, {}, KeptOctets::Copied, thread_plan);
  if (!reader.node().ok() || !reader.at_end()) return {};
  if (program[0] != static_cast<uint8_t>(ValueOp::Oid)) return {true, std::nullopt};
  // The one Oid operation read is its op, the text's length, then the
  // text, which the memo now holds.
  const std::string_view text = text_of(program.subspan(5));
  return {true, oid_refs.number(text, *oid_memo.find(text))};
}

void fill_gaps(std::span<const uint8_t> der, std::span<const Gap> gaps,
               std::span<const std::span<const uint8_t>> kept, uint8_t* out) {
  size_t at = 0;
  for (const Gap& gap : gaps) {
    std::memcpy(out + at, der.data() + at, gap.offset - at);
    const std::span<const uint8_t> octets = kept[gap.kept];
    if (!octets.empty()) std::memcpy(out + gap.offset, octets.data(), octets.size());
    at = gap.offset + octets.size();
  }
  if (at != der.size()) std::memcpy(out + at, der.data() + at, der.size() - at);
}

}  // namespace asn1::bridge
