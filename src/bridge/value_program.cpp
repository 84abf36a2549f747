#include "bridge/value_program.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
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

// Inlines every call a function makes into it: the reading and the writing
// loops each run hundreds of times a program, and inlined their state need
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

constexpr uint32_t kNotKept = 0xFFFFFFFF;

// One checked value of a program, or the End that closes an Array, Struct,
// Context or Set. A Set whose identifier and string the writer both takes,
// the commonest shape of a name, is two steps: its identifier (an Oid step)
// and a Set step that holds the string, `small` 1. Any other Set is four:
// Set, its identifier, its string (a Text or StringObject step) and End, so
// that the writer, going back to front, meets the string's refusal before
// the identifier's, as DER orders them. Texts and
// octets are views of the program, of the kept byte strings or of the
// identifier memo, all of which outlive the writing.
// Only `op` and `small` are set when a step is added: each other field is
// set by the reading of the ops that use it and read by the writer only for
// them, and a step is stored for every node.
struct Step {
  ValueOp op;
  uint8_t small;        // Context: explicit; BitString: unused bits; Oid, OidUnits: 1 when writable;
                        // Text, StringObject: 1 when the kind names a string type; Date,
                        // DateObject: 1 for UTCTime; Set: 1 when it holds its string
  StringType type;      // Text, StringObject, a Set holding its string
  uint32_t size;        // of `data`; Context: the tag; Date, DateObject: the instant's nanos
  const uint8_t* data;  // Text, StringObject, a Set holding its string: the text; Bytes,
                        // BitString: the octets unless kept; Oid, OidUnits: the identifier's TLV
  int64_t integer;      // Number, Int64: the value; BigInt: where the plan holds its
                        // magnitude, `size` octets, `small` 1 when negative;
                        // Date, DateObject: the instant's seconds; Bytes, BitString:
                        // the kept byte string the octets are, or kNotKept

  std::span<const uint8_t> octets() const { return {data, size}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data), size}; }
  DateTime instant() const { return {integer, size}; }
};

// The steps of a plan. The reader adds them through a StepCursor of its
// own, kept in registers: a count kept here would be stored and loaded
// again around every octet stored into a step. It makes room once per node
// for the most steps one node adds, not once per step.
class StepList {
 public:
  // Room for `more` steps from `next`, the place of the next step to add:
  // the same place, in the steps moved when they grew.
  Step* room(Step* next, size_t more) {
    const size_t size = static_cast<size_t>(next - steps_.get());
    if (capacity_ - size >= more) return next;
    capacity_ = std::max(capacity_ * 2, size + more);
    std::unique_ptr<Step[]> larger(new Step[capacity_]);
    std::copy_n(steps_.get(), size, larger.get());
    steps_ = std::move(larger);
    return steps_.get() + size;
  }
  // Where the steps added end: those before `next`.
  void end_at(const Step* next) { size_ = static_cast<size_t>(next - steps_.get()); }

  Step* begin() { return steps_.get(); }
  Step* end_of_room() { return steps_.get() + capacity_; }
  const Step* data() const { return steps_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<Step[]> steps_;
  size_t size_ = 0, capacity_ = 0;
};

// Where the reader adds the next step to a StepList, and where its room ends.
struct StepCursor {
  Step* next;
  Step* end;

  explicit StepCursor(StepList& steps) : next(steps.begin()), end(steps.end_of_room()) {}
  // Room for `more` steps.
  void room(StepList& steps, size_t more) {
    if (static_cast<size_t>(end - next) >= more) return;
    next = steps.room(next, more);
    end = steps.end_of_room();
  }
  // A step of `op` with `small` 0.
  Step& add(ValueOp op) {
    Step& step = *next++;
    step.op = op;
    step.small = 0;
    return step;
  }
};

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

// The checked steps of one program in program order, with what they need
// kept beside them. Kept per thread for the next program unless it grew
// large: reading or writing one never runs JavaScript, so never starts
// another.
struct Plan {
  StepList steps;
  Bytes magnitudes;       // of the BigInt steps, one after another
  std::vector<Gap> gaps;  // offsets from the end of the DER until it is written
  DerWriter out;
  Arcs parsed;  // of the identifier being read

  void reset() {
    constexpr size_t kKeptSteps = 4096, kKeptElements = 16384;
    if (steps.capacity() > kKeptSteps || magnitudes.capacity() > kKeptElements ||
        parsed.capacity() > kKeptElements)
      *this = Plan();
    steps.clear();
    magnitudes.clear();
    gaps.clear();
    out.clear();
    oid_memo.trim();
  }
};

thread_local Plan thread_plan;

// The TLV of a checked identifier's arcs, or nothing when the writer refuses them.
OidMemo::Entry oid_tlv(std::span<const uint32_t> arcs) {
  DerWriter out;
  if (!out.object_identifier(arcs)) return std::nullopt;
  return Bytes(out.bytes().begin(), out.bytes().end());
}

// Reads a program front to back into the plan, one loop over its nodes
// with the open Arrays, Structs and Contexts on a stack of its own; every
// read goes through take() or u8(), so none runs past the end. Each part
// returns whether it stands, keeping the failure when not: plain booleans,
// not Results, since a program is hundreds of reads.
class ProgramReader {
 public:
  ProgramReader(std::span<const uint8_t> program, std::span<const std::span<const uint8_t>> kept, Plan& plan)
      : at_(program.data()),
        end_(program.data() + program.size()),
        kept_(kept),
        plan_(plan),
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

 private:
  // What a node is read in: the program itself (depth 0 alone), the items
  // of an Array or a Struct, or a Context.
  enum class Open : uint8_t { Program, Items, Context };

  ASN1_FLATTEN bool nodes() {
    size_t depth = 0;  // of the node read next
    open_[0] = Open::Program;
    StepCursor steps(plan_.steps);
    while (true) {
      // An End is no node: it closes Items at any depth.
      if (depth > kMaxDepth &&
          !(open_[depth] == Open::Items && at_ != end_ && *at_ == static_cast<uint8_t>(ValueOp::End)))
        return fail(nesting_too_deep());
      // The most steps one node adds: a Set's four, then an End for each
      // level it completes.
      steps.room(plan_.steps, 4 + kMaxDepth + 1);
      ASN1_READ(uint8_t code, u8());
      const auto op = static_cast<ValueOp>(code);
      switch (op) {
        case ValueOp::Array:
        case ValueOp::Struct:
          steps.add(op);
          open_[++depth] = Open::Items;
          continue;
        case ValueOp::Context: {
          Step& step = steps.add(op);
          ASN1_READ(step.small, u8());
          ASN1_READ(step.size, u32());
          if (step.small > 1) return fail(corrupt_program());
          open_[++depth] = Open::Context;
          continue;
        }
        case ValueOp::Fail:
          return fail(stopped());
        case ValueOp::End:
          if (open_[depth] != Open::Items) return fail(corrupt_program());
          steps.add(op);
          --depth;
          break;
        // The nodes that hold no other node, each into its step, in this
        // one switch: a second on the same code would cost a dispatch more.
        case ValueOp::Number:
          if (!number(steps.add(op))) return false;
          break;
        case ValueOp::Int64:
          if (!int64(steps.add(op))) return false;
          break;
        case ValueOp::BigInt:
          if (!big_integer(steps.add(op))) return false;
          break;
        case ValueOp::Text:
          if (!plain_text(steps.add(op))) return false;
          break;
        case ValueOp::Bytes:
          if (!owned_octets(steps.add(op))) return false;
          break;
        case ValueOp::Date:
          if (!plain_date(steps.add(op))) return false;
          break;
        case ValueOp::Oid:
        case ValueOp::OidUnits:
        case ValueOp::OidRef:
          if (!oid(op, steps.add(op))) return false;
          break;
        case ValueOp::Set:
          if (!set(steps)) return false;
          break;
        case ValueOp::StringObject:
          if (!string_object(steps.add(op))) return false;
          break;
        case ValueOp::DateObject:
          if (!date_object(steps.add(op))) return false;
          break;
        case ValueOp::BitString:
          if (!bit_string(steps.add(op))) return false;
          break;
        default:
          // Undefined, Null, True, False: no operands. A code the format
          // does not name is kept for the writer, which refuses it as a
          // corrupt program.
          steps.add(op);
          break;
      }
      // Closes the Contexts the node just read completes, each holding one
      // node; an Array or a Struct runs to its End.
      while (open_[depth] == Open::Context) {
        steps.add(ValueOp::End);
        --depth;
      }
      if (open_[depth] == Open::Program) {
        plan_.steps.end_at(steps.next);
        return true;
      }
    }
  }

  bool number(Step& step) {
    ASN1_READ(double number, f64());
    step.integer = host_int64(number);
    return true;
  }
  bool int64(Step& step) {
    ASN1_READ(uint64_t bits, u64());
    step.integer = static_cast<int64_t>(bits);
    return true;
  }
  bool bit_string(Step& step) {
    ASN1_READ(step.small, u8());
    return owned_octets(step);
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
  bool owned_octets(Step& step) {
    ASN1_READ(uint32_t length, u32());
    step.integer = kNotKept;
    if (length != kKeptOctets) {
      ASN1_READ(auto octets, take(length));
      step.data = octets.data();
      step.size = length;
      return true;
    }
    if (kept_used_ == kept_.size()) return fail(corrupt_program());
    step.integer = static_cast<int64_t>(kept_used_++);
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
  bool big_integer(Step& step) {
    ASN1_READ(uint8_t negative, u8());
    ASN1_READ(std::string_view hex, raw_text());
    const size_t start = plan_.magnitudes.size();
    if (!hex_decode_into(hex, plan_.magnitudes).ok() || negative > 1) return fail(corrupt_program());
    step.small = negative;
    step.integer = static_cast<int64_t>(start);
    step.size = static_cast<uint32_t>(plan_.magnitudes.size() - start);
    return true;
  }

  // A plain text, of the type its characters choose. Text of the printable
  // set alone, the usual case, is ASCII, so needs no UTF-8 check of its own.
  bool plain_text(Step& step) {
    ASN1_READ(std::string_view text, raw_text());
    if (is_printable_string(text)) {
      step.type = StringType::Printable;
    } else {
      if (!is_valid_utf8(bytes_of(text))) return fail(corrupt_program());
      step.type = infer_string_kind(text);
    }
    step.op = ValueOp::Text;
    step.small = 1;
    step.data = bytes_of(text).data();
    step.size = static_cast<uint32_t>(text.size());
    return true;
  }

  // A two-digit year names only 1950..2049; every other year needs four digits.
  bool plain_date(Step& step) {
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return fail(ErrorKind::MalformedData);
    set_instant(step, *instant, utc_time_can_carry(*instant));
    return true;
  }
  static void set_instant(Step& step, const DateTime& instant, bool utc) {
    step.integer = instant.seconds;
    step.size = instant.nanos;
    step.small = utc ? 1 : 0;
  }

  // The identifier of an Oid, OidUnits or OidRef operation, checked (for an
  // OidRef, when its number was given), its TLV kept by the memo or by the
  // numbered identifiers; the step is then an Oid's.
  bool oid(ValueOp op, Step& step) {
    step.op = ValueOp::Oid;
    if (op == ValueOp::OidRef) {
      ASN1_READ(uint32_t ref, u32());
      const OidMemo::Entry* tlv = oid_refs.find(ref);
      if (!tlv) return fail(corrupt_program());
      return identified(*tlv, step);
    }
    if (op == ValueOp::OidUnits) {
      std::string text;
      if (!units(text)) return false;
      const OidMemo::Entry* tlv = memo_.find(text);
      if (!tlv && !(tlv = checked_identifier(text))) return false;
      return identified(*tlv, step);
    }
    ASN1_READ(std::string_view text, raw_text());
    // A text the memo holds was checked as UTF-8 when it was added.
    const OidMemo::Entry* tlv = memo_.find(text);
    if (!tlv) {
      if (!is_valid_utf8(bytes_of(text))) return fail(corrupt_program());
      if (!(tlv = checked_identifier(text))) return false;
    }
    return identified(*tlv, step);
  }
  // The TLV of an identifier text the memo does not hold, checked and added
  // to it; null, with the failure kept, when the text does not stand.
  const OidMemo::Entry* checked_identifier(std::string_view text) {
    if (!stands(check_oid_text(text, plan_.parsed))) return nullptr;
    return &memo_.add(text, oid_tlv(plan_.parsed));
  }
  static bool identified(const OidMemo::Entry& tlv, Step& step) {
    if (!tlv) return true;
    step.small = 1;
    step.data = tlv->data();
    step.size = static_cast<uint32_t>(tlv->size());
    return true;
  }

  // SET { SEQUENCE { identifier, string } } as two steps or four (see Step).
  bool set(StepCursor& steps) {
    ASN1_READ(uint8_t name_op, u8());
    if (name_op == static_cast<uint8_t>(ValueOp::Fail)) return fail(stopped());
    const auto name_kind = static_cast<ValueOp>(name_op);
    if (name_kind != ValueOp::Oid && name_kind != ValueOp::OidUnits && name_kind != ValueOp::OidRef)
      return fail(corrupt_program());
    Step* const name = &steps.add(ValueOp::Oid);
    if (!oid(name_kind, *name)) return false;
    ASN1_READ(uint8_t op, u8());
    Step& value = steps.add(static_cast<ValueOp>(op));
    if (op == static_cast<uint8_t>(ValueOp::Text)) {
      if (!plain_text(value)) return false;
    } else if (op == static_cast<uint8_t>(ValueOp::StringObject)) {
      if (!string_object(value)) return false;
    } else if (op == static_cast<uint8_t>(ValueOp::Fail)) {
      return fail(stopped());
    } else {
      return fail(corrupt_program());
    }
    if (name->small && value.small) {
      value.op = ValueOp::Set;
      return true;
    }
    // The identifier and string move up one for the Set before them.
    std::copy_backward(name, name + 2, name + 3);
    steps.next = name;
    steps.add(ValueOp::Set);
    steps.next = name + 3;
    steps.add(ValueOp::End);
    return true;
  }

  // A kind that names a string type is ASCII, so needs no UTF-8 check.
  bool string_object(Step& step) {
    ASN1_READ(std::string_view kind_name, raw_text());
    const StringKind* kind = string_kind_named(kind_name);
    if (!kind && !is_valid_utf8(bytes_of(kind_name))) return fail(corrupt_program());
    ASN1_READ(std::string_view text, this->text());
    // A kind that names no string type is the writer's to refuse.
    if (kind && kind->accepts && !kind->accepts(text)) return fail(ErrorKind::InvalidStringEncoding);
    if (kind) {
      step.small = 1;
      step.type = kind->type;
    }
    step.data = bytes_of(text).data();
    step.size = static_cast<uint32_t>(text.size());
    return true;
  }

  bool date_object(Step& step) {
    ASN1_READ(std::string_view kind, text());
    ASN1_READ(double millis, f64());
    const auto instant = instant_of(millis);
    if (!instant) return fail(invalid_date());
    const std::optional<int32_t> offset = local_utc_offset(instant->seconds);
    if (!offset) return fail(invalid_date());
    // A UTCTime is refused where the local year would not choose one for
    // the other kinds.
    if (kind == "utc" && !date_takes_utc_time(*instant, *offset)) return fail(ErrorKind::InvalidUtcTime);
    set_instant(step, *instant,
                kind == "utc" || (kind != "general" && date_takes_utc_time(*instant, *offset)));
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
  Plan& plan_;
  OidMemo& memo_;  // taken once: each use of a thread_local may cost a call
  std::optional<Failure> failure_;
  std::array<Open, kMaxDepth + 2> open_;  // what each depth up to the node read next is in
};

// Writes the plan last step first, as DER is written: an End marks where
// the members of the value opened before them end.
class PlanWriter {
 public:
  PlanWriter(Plan& plan, std::span<const std::span<const uint8_t>> kept, KeptOctets mode)
      : plan_(plan), kept_(kept), out_(plan.out), mode_(mode) {}

  // The DER, held by the plan's writer.
  [[nodiscard]] ASN1_FLATTEN Result<std::span<const uint8_t>> write() && {
    const Step* const first = plan_.steps.data();
    for (const Step* step = first + plan_.steps.size(); step != first;)
      if (!put(--step, first)) return std::move(*failure_);
    if (open_ != 0) return corrupt_program();
    // Written last first: in DER order the gaps run the other way.
    const size_t size = out_.mark();
    std::reverse(plan_.gaps.begin(), plan_.gaps.end());
    for (Gap& gap : plan_.gaps) gap.offset = size - gap.offset;
    return out_.bytes();
  }

 private:
  // Writes one step, or an attribute's two at once, moving `at` to the
  // first step written; false, with the failure kept, when it does not
  // stand. Plain booleans, not Results: a plan is hundreds of steps.
  bool put(const Step*& at, const Step* first) {
    const Step& step = *at;
    switch (step.op) {
      case ValueOp::End:
        if (open_ == marks_.size()) return fail(corrupt_program());
        marks_[open_++] = out_.mark();
        return true;
      case ValueOp::Array:
      case ValueOp::Struct:
        if (open_ == 0) return fail(corrupt_program());
        out_.close_sequence(marks_[--open_]);
        return true;
      case ValueOp::Context:
        if (open_ == 0) return fail(corrupt_program());
        return stands(out_.close_context(step.small == 1, step.size, marks_[--open_]));
      case ValueOp::Set:
        // Holding its string, it follows its identifier's step.
        if (step.small) {
          if (at == first || at[-1].op != ValueOp::Oid) return fail(corrupt_program());
          --at;
          out_.attribute(at->octets(), step.type, step.text());
          return true;
        }
        if (open_ == 0) return fail(corrupt_program());
        out_.close_attribute(marks_[--open_]);
        return true;
      case ValueOp::Undefined:
        return true;
      case ValueOp::Null:
        out_.null();
        return true;
      case ValueOp::True:
      case ValueOp::False:
        out_.boolean(step.op == ValueOp::True);
        return true;
      case ValueOp::Number:
      case ValueOp::Int64:
        out_.integer(step.integer);
        return true;
      case ValueOp::BigInt:
        out_.integer(std::span(plan_.magnitudes).subspan(static_cast<size_t>(step.integer), step.size),
                     step.small == 1);
        return true;
      case ValueOp::Text:
      case ValueOp::StringObject:
        if (!step.small) return fail(ErrorKind::UnknownStringFormat);
        out_.string(step.type, step.text());
        return true;
      case ValueOp::Bytes:
        if (leaves_out(step)) {
          out_.octet_string_gap(octets_of(step).size());
          return true;
        }
        out_.octet_string(octets_of(step));
        return true;
      case ValueOp::Date:
      case ValueOp::DateObject:
        return stands(step.small ? out_.utc_time(step.instant()) : out_.generalized_time(step.instant()));
      case ValueOp::Oid:
      case ValueOp::OidUnits:
      case ValueOp::OidRef:
        if (!step.small) return fail(ErrorKind::UnknownOid);
        out_.raw(step.octets());
        return true;
      case ValueOp::BitString:
        if (leaves_out(step)) {
          out_.bit_string_gap(step.small, octets_of(step).size());
          return true;
        }
        out_.bit_string(step.small, octets_of(step));
        return true;
      case ValueOp::Fail:
        break;
    }
    return fail(corrupt_program());
  }

  bool fail(Failure failure) {
    failure_ = std::move(failure);
    return false;
  }
  bool stands(Result<void> written) { return written.ok() || fail(std::move(written).failure()); }

  // Whether the step's octets are left out; if so, the gap they leave is
  // recorded, as its end's distance from the end of the DER.
  bool leaves_out(const Step& step) {
    if (mode_ != KeptOctets::LeftOut || step.integer == kNotKept) return false;
    plan_.gaps.push_back({out_.mark() + octets_of(step).size(), static_cast<uint32_t>(step.integer)});
    return true;
  }

  // The octets of a Bytes or BitString step.
  std::span<const uint8_t> octets_of(const Step& step) const {
    return step.integer == kNotKept ? step.octets() : kept_[static_cast<size_t>(step.integer)];
  }

  Plan& plan_;
  std::span<const std::span<const uint8_t>> kept_;
  DerWriter& out_;
  KeptOctets mode_;
  // Where the members of each value open around the next step began: one
  // per nesting level, and one more inside a Set.
  std::array<size_t, kMaxDepth + 2> marks_;
  size_t open_ = 0;
  std::optional<Failure> failure_;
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
  ProgramReader reader(program, kept, plan);
  ASN1_TRY(reader.node());
  if (!reader.at_end()) return corrupt_program();
  auto der = PlanWriter(plan, kept, mode).write();
  gaps = plan.gaps;
  if (der) return WrittenValue{*der, std::nullopt};
  // The writer's refusals are the encoding's to report; a corrupt plan is not one.
  if (der.failure().host()) return std::move(der).failure();
  const ErrorKind* kind = der.failure().kind();
  return WrittenValue{{}, kind ? *kind : ErrorKind::InvalidDataEncoding};
}

NodeCheck check_value_node(std::span<const uint8_t> program) {
  ProgramReader reader(program, {}, thread_plan);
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
