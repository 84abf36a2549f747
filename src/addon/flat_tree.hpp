// Decoded values as one byte program that a small JavaScript materialiser
// turns into the result objects: building JS values one Node-API call at a
// time costs several times more than building them in JS.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "addon/flat_buffer.hpp"
#include "addon/flat_labels.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::addon {

// Operation codes of the program, which is read as little-endian 32-bit
// words. Each operation is a word, its code in the low octet with up to two
// octet operands above it (first, second), followed by its word operands:
// lengths and counts are unsigned 32-bit, numbers are 64-bit doubles (two
// words, low first). A text operand is its length in UTF-16 code units: the
// texts themselves follow the operations, concatenated; the addon makes them
// one string, and the materialiser cuts them out of it in order. A text
// that is not well-formed UTF-8 stays in place instead: its octet count
// with the top bit set, then its octets. Octets in place are padded with
// zeros to a whole word. An operation's first text (marked "labelled") may
// be a label (flat_labels.hpp): its index plus one in the top octet of the
// operation's word, which is zero when the text is an operand instead, so
// that the texts most values carry cost no operand and no cut.
enum class FlatOp : uint8_t {
  Null,          //
  Undefined,     //
  True,          //
  False,         //
  WordInteger,   // first: negative, second: count (at least one); count u64 words (each as two words,
                 // low first), most significant first
  HexInteger,    // first: negative; text: hexadecimal magnitude
  Text,          // text: a plain string
  StringObject,  // labelled kind, text value: { type: "string", kind, value }
  Buffer,        // u32 length, octets
  ArrayBuffer,   // u32 length, octets
  Array,         // u32 count, then the elements
  Date,          // f64 milliseconds
  DateObject,    // first: has kind; [labelled kind], f64 milliseconds
  Oid,           // labelled identifier
  Set,           // first: plain; labelled identifier, then the value: a text when plain (the most
                 // common naming attribute, in one operation), else a StringObject
  BitString,     // first: has count, second: count; then the bits (Buffer or Made)
  Struct,        // u32 count, then the elements
  Context,       // labelled kind, u32 tag, then the contained value
  Made,          // u32 index: a Buffer or ArrayBuffer the addon made from the octets beforehand
  OidNull,       // labelled identifier: [{ type: "oid", oid }, null], the Array of an AlgorithmIdentifier
                 // without parameters, as one operation
  Extension,     // first: critical; labelled identifier, u32 length, octets: [{ type: "oid", oid },
                 // true, Buffer], or without true when not critical, the Array of an extension as one
                 // operation
};

// How the concatenated texts are decoded: Latin-1 is exact (and cheaper) for
// texts that are all ASCII.
enum class FlatTexts : uint8_t { Latin1, Utf8 };

// Octets of a large byte value, made into their JavaScript object by the
// addon before the program runs, so that they are copied once, from where
// they lie into the object's memory (never through the program).
struct MadeBytes {
  std::span<const uint8_t> octets;
  bool array_buffer;  // else a Buffer
};

// Whether octets handed to the program stay where they are until the
// program has run (Borrow), or go before it (Copy: large ones are copied
// into the program's keeping).
enum class Keep { Borrow, Copy };

// A text with whether its octets are all ASCII, learnt once by whoever
// read them, so that writing it scans nothing again. Two words, the flag in
// the size's top bit (no text is that long), so that it is passed in
// registers: as three words it goes through memory at every call.
class ScannedText {
 public:
  ScannedText() = default;
  ScannedText(std::string_view value, bool ascii)
      : data_(value.data()), size_(value.size() | (ascii ? kAscii : 0)) {}
  std::string_view value() const { return {data_, size_ & ~kAscii}; }
  bool ascii() const { return size_ & kAscii; }

 private:
  static constexpr size_t kAscii = ~(~size_t{0} >> 1);
  const char* data_ = nullptr;
  size_t size_ = 0;
};
// Whether every octet is below 0x80: words at a time, the last one
// overlapping those before it.
inline bool is_ascii_only(std::span<const uint8_t> octets) {
  const uint8_t* const at = octets.data();
  const size_t n = octets.size();
  if (n >= 8) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    uint64_t word;
    for (size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&word, at + i, sizeof word);
      if (word & kHighBits) return false;
    }
    std::memcpy(&word, at + n - 8, sizeof word);
    return !(word & kHighBits);
  }
  if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, at, sizeof first);
    std::memcpy(&last, at + n - 4, sizeof last);
    return !((first | last) & 0x80808080);
  }
  uint8_t any = 0;
  for (size_t i = 0; i < n; ++i) any |= at[i];
  return !(any & 0x80);
}

// The octets of a text.
inline std::span<const uint8_t> as_octets(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
// `value` with its octets scanned.
ScannedText scanned(std::string_view value);

// Where a program is written: its operations and its texts, the large byte
// values, and the octets of those the program keeps.
struct FlatStorage {
  AppendBuffer ops;
  AppendBuffer texts;
  std::vector<MadeBytes> made;
  std::vector<Bytes> kept;
  bool busy = false;
};

// A program being written. Its head is the text encoding and the offset of
// the texts (a word each); the operations follow, then the texts. One
// storage per thread is reused, so that a program costs no allocation once
// that storage has grown (blocks of a few KiB are past what the allocator
// caches per thread); a program written while it is in use has its own.
class FlatProgram {
 public:
  // `size_hint` is the expected size of the operations, to reserve once.
  explicit FlatProgram(size_t size_hint = 0);
  ~FlatProgram();
  FlatProgram(const FlatProgram&) = delete;
  FlatProgram& operator=(const FlatProgram&) = delete;

  // Appends the operations of a decoded node, `depth` levels below the root
  // of the value: its JavaScript shape decided here, so that the
  // materialiser never fails. Fails like the conversion itself (a naming
  // attribute whose value kind has no string type, a tree nested deeper
  // than kMaxDepth).
  // `keep` says whether the node outlives the program.
  [[nodiscard]] Result<void> add(const ASN1Data& node, size_t depth = 0, Keep keep = Keep::Borrow);

  // The shape of each kind of value, for add() and for a decoder that
  // writes straight into the program. Constructed values take their header
  // first (open, context) and their members after it.
  void boolean(bool value) { op(value ? FlatOp::True : FlatOp::False); }
  void integer(int64_t value);
  void integer(const BigInt& value);
  // Magnitude words least significant first, none for zero.
  void integer(bool negative, std::span<const uint64_t> words);
  void plain_text(std::string_view value) { plain_text(scanned(value)); }
  void plain_text(ScannedText value);
  // UTF8String, PrintableString or IA5String (universal tag `tag`).
  void named_string(uint32_t tag, std::string_view value) { named_string(tag, scanned(value)); }
  void named_string(uint32_t tag, ScannedText value);
  // Byte values: octets borrowed or copied as `keep` says, or made here.
  void buffer(std::span<const uint8_t> octets, Keep keep = Keep::Borrow);
  void buffer(Bytes&& octets);
  void array_buffer(std::span<const uint8_t> octets, Keep keep = Keep::Borrow);
  void utc_time(const DateTime& time);
  void generalized_time(const DateTime& time, int32_t offset);
  void null() { op(FlatOp::Null); }
  void undefined() { op(FlatOp::Undefined); }
  // Its registered name or its dotted text, which are ASCII. A label, the
  // usual case, is written inline; a text out of line.
  void oid(LabelledText text) {
    if (text.label != LabelledText::kNoLabel)
      record_head(labelled_head(FlatOp::Oid, text.label));
    else
      oid_text(text.text);
  }
  // UnknownStringFormat, writing nothing, for a kind with no string type.
  [[nodiscard]] Result<void> set(std::string_view name, std::string_view kind, std::string_view value);
  // The same for a value of universal tag `tag`, whose kind text it names.
  [[nodiscard]] Result<void> set(const LabelledText& name, uint32_t tag, ScannedText value);
  // The same for a value known to be its type's natural one: plain text.
  void plain_set(const LabelledText& name, ScannedText value) {
    label_record(FlatOp::Set, name, true, 1);
    text(value);
  }
  void string_object(std::string_view kind, std::string_view value) { string_object(kind, scanned(value)); }
  void string_object(std::string_view kind, ScannedText value);
  void date_object(std::optional<std::string_view> kind, const DateTime& time);
  void bit_string(std::optional<uint8_t> unused_bits, std::span<const uint8_t> bits,
                  Keep keep = Keep::Borrow);
  void bit_string(std::optional<uint8_t> unused_bits, Bytes&& bits);
  // Array or Struct.
  void open(FlatOp code, uint32_t count) { record(code, count); }
  void context(std::string_view kind, uint32_t tag);
  // The same for the explicit kind or the implicit one, whose labels it names.
  void context(bool is_explicit, uint32_t tag);
  // An Array whose count is written once its elements are: the place to
  // give to close_array.
  size_t open_array() {
    record(FlatOp::Array, uint32_t{0});
    return ops_.size() - sizeof(uint32_t);
  }
  // Writes the count of the Array opened at `at`, its elements written
  // since; an identifier and a NULL become one OidNull, an identifier, an
  // optional TRUE and octets one Extension.
  void close_array(size_t at, uint32_t count);
  // The Arrays that close_array folds, written folded at once by a decoder
  // that knows their elements: an identifier and a NULL, as one OidNull.
  void oid_null(const LabelledText& name) { label_record(FlatOp::OidNull, name, true); }
  // An identifier, an optional TRUE and octets, as one Extension; false,
  // writing nothing, when the octets are made apart (their Array stays one).
  [[nodiscard]] bool extension(const LabelledText& name, bool critical, std::span<const uint8_t> octets);

  // How far the program is written, to go back to with rewind(): a decoder
  // that learns only after writing part of a value that the value is
  // another one.
  struct Mark {
    size_t ops;
    size_t texts;
    uint32_t made;
    uint32_t kept;
    FlatTexts encoding;
  };
  Mark mark() const { return {ops_.size(), texts_.size(), made_count_, kept_count_, encoding_}; }
  void rewind(Mark at);

  // The whole program, valid while the object lives; nothing may be added after.
  std::span<const uint8_t> finish();
  // A finished program in its two parts: the head and the operations, and
  // the texts with their encoding; valid while the object lives.
  struct Parts {
    std::span<const uint8_t> operations;
    std::span<const uint8_t> texts;
    FlatTexts encoding;
  };
  Parts parts() const;
  // The octets of the Made values, by index; valid while the object lives.
  std::span<const MadeBytes> made() const { return storage_.made; }

 private:
  // An operation's first word: its code, with its octet operands above it
  // and the label of its first text at the top.
  static uint32_t head(FlatOp code, uint8_t first = 0, uint8_t second = 0, uint8_t label = 0) {
    return static_cast<uint32_t>(code) | uint32_t{first} << 8 | uint32_t{second} << 16 |
           uint32_t{label} << 24;
  }
  // The same with label number `label` (flat_labels.hpp) at the top.
  static uint32_t labelled_head(FlatOp code, size_t label, uint8_t first = 0) {
    return head(code, first, 0, static_cast<uint8_t>(label + 1));
  }
  void op(FlatOp code) { u32(head(code)); }
  void u32(uint32_t value) { raw(value); }
  void f64(double value) { raw(value); }
  template <typename T>
  void raw(T value) {
    static_assert(std::endian::native == std::endian::little);
    ops_.put_raw(value);
  }
  // An operation and its word operands, with one room check for all.
  template <typename... Operands>
  void record(FlatOp code, Operands... operands) {
    record_head(head(code), operands...);
  }
  template <typename... Operands>
  void record_head(uint32_t first, Operands... operands) {
    static_assert(std::endian::native == std::endian::little);
    static_assert(((sizeof operands % sizeof first == 0) && ...), "operands are whole words");
    uint8_t* at = ops_.claim(sizeof first + (sizeof operands + ... + 0));
    std::memcpy(at, &first, sizeof first);
    at += sizeof first;
    ((std::memcpy(at, &operands, sizeof operands), at += sizeof operands), ...);
  }
  void text(std::string_view value) { text(scanned(value)); }
  void oid_text(std::string_view value);
  // Inline for ASCII, the texts of nearly every program.
  void text(ScannedText value) {
    const uint32_t operand = text_operand(value);
    u32(operand);
    text_octets(value, operand);
  }
  // An operation whose only operand is a text.
  void text_record(FlatOp code, ScannedText value, uint8_t first = 0) {
    const uint32_t operand = text_operand(value);
    record_head(head(code, first), operand);
    text_octets(value, operand);
  }
  // An operation whose first text is often a label (a kind, an identifier):
  // the label in its head when it is one, else the text as its operand,
  // `ascii` when known to be.
  void label_record(FlatOp code, const LabelledText& value, bool ascii = false, uint8_t first = 0) {
    if (value.label != LabelledText::kNoLabel)
      record_head(labelled_head(code, value.label, first));
    else
      text_record(code, ascii ? ScannedText{value.text, true} : scanned(value.text), first);
  }
  // A text operand: its length in UTF-16 code units, or its octet count
  // marked with kInlineText when it is not well-formed UTF-8.
  uint32_t text_operand(ScannedText value) {
    return value.ascii() ? static_cast<uint32_t>(value.value().size()) : other_text_operand(value.value());
  }
  uint32_t other_text_operand(std::string_view value);
  // The octets of a text after its operand: with the texts, or in place.
  void text_octets(ScannedText value, uint32_t operand) {
    if (operand & kInlineText)
      ops_.append_words(as_octets(value.value()));
    else
      texts_.append(as_octets(value.value()));
  }
  static constexpr uint32_t kInlineText = uint32_t{1} << 31;
  // A string object of a named string type (universal tag `tag`), whose kind is a label.
  void string_object(uint32_t tag, ScannedText value);
  static double millis(const DateTime& time);
  void bytes(FlatOp code, std::span<const uint8_t> octets, Keep keep);
  void made(FlatOp code, std::span<const uint8_t> octets);
  // Folds the Array of `count` elements at `array_at`, ending the
  // operations, into one OidNull or Extension when it has their shape.
  void fold_identified(size_t array_at, uint32_t count);

  FlatStorage own_;
  FlatStorage& storage_;
  AppendBuffer& ops_;
  AppendBuffer& texts_;
  FlatTexts encoding_ = FlatTexts::Latin1;
  // The sizes of storage_.made and storage_.kept, so that mark(), taken at
  // every SEQUENCE, reads them without dividing by their elements' size.
  uint32_t made_count_ = 0;
  uint32_t kept_count_ = 0;
};

}  // namespace asn1::addon
