#include "addon/flat_tree.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/limits.hpp"
#include "core/text.hpp"
#include "core/time_format.hpp"
#include "core/universal_tags.hpp"

namespace asn1::addon {
namespace {

// Integers travel as their words up to this many, as hexadecimal text
// beyond (made from words, a BigInt costs a shift per word, on a value that
// grows with each). A word becomes a BigInt in one typed-array read, which
// costs less than BigInt() of a number.
constexpr size_t kMaxIntegerWords = 2;

// Byte values from this size on are made by the addon (see MadeBytes): a
// call to make each costs about what copying this many octets twice does.
constexpr size_t kMadeFrom = 4096;

// The index of a text that is a label, found when compiling, as
// LabelledText finds it when writing.
constexpr uint8_t label_index(std::string_view text) {
  const auto at = std::find(std::begin(kFlatLabels), std::end(kFlatLabels), text);
  if (at == std::end(kFlatLabels)) throw "the text is a label";
  return static_cast<uint8_t>(at - std::begin(kFlatLabels));
}

// The kind label of each named string type by tag, so that writing their
// string objects looks nothing up.
constexpr std::array<uint8_t, kUniversalTags.size()> kStringKindLabels = [] {
  std::array<uint8_t, kUniversalTags.size()> labels{};
  for (uint32_t tag = 0; tag < labels.size(); ++tag)
    if (is_named_string_tag(tag)) labels[tag] = label_index(string_kind_of(tag));
  return labels;
}();

// The kind labels of context-class values.
constexpr uint8_t kExplicitLabel = label_index("explicit"), kImplicitLabel = label_index("implicit");

// Length of a well-formed UTF-8 text in UTF-16 code units: one per
// character, two for those above U+FFFF (four-octet forms).
uint32_t utf16_length(std::string_view text) {
  uint32_t units = 0;
  for (unsigned char c : text) units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  return units;
}

// Walks a decoded tree in order, each node written in its shape.
class Flattener {
 public:
  Flattener(FlatProgram& out, Keep keep) : out_(out), keep_(keep) {}

  [[nodiscard]] Result<void> node(const ASN1Data& data, size_t depth) {
    if (depth > kMaxDepth) return ErrorKind::MalformedData;
    return std::visit([&](const auto& value) { return put(value, depth); }, data.value);
  }

 private:
  Result<void> children(FlatOp code, const std::vector<ASN1Data>& items, size_t depth) {
    out_.open(code, static_cast<uint32_t>(items.size()));
    for (const auto& item : items) ASN1_TRY(node(item, depth + 1));
    return {};
  }

  Result<void> put(bool value, size_t) {
    out_.boolean(value);
    return {};
  }
  Result<void> put(int64_t value, size_t) {
    out_.integer(value);
    return {};
  }
  Result<void> put(const BigInt& value, size_t) {
    out_.integer(value);
    return {};
  }
  Result<void> put(const Text& s, size_t) {
    out_.plain_text(s.value);
    return {};
  }
  Result<void> put(const PrintableString& s, size_t) {
    out_.named_string(kTagPrintableString, s.value);
    return {};
  }
  Result<void> put(const Ia5String& s, size_t) {
    out_.named_string(kTagIa5String, s.value);
    return {};
  }
  Result<void> put(const Utf8String& s, size_t) {
    out_.named_string(kTagUtf8String, s.value);
    return {};
  }
  Result<void> put(const OctetString& s, size_t) {
    out_.buffer(s.value, keep_);
    return {};
  }
  Result<void> put(const RawData& s, size_t) {
    out_.array_buffer(s.value, keep_);
    return {};
  }
  Result<void> put(const Array& array, size_t depth) {
    const size_t at = out_.open_array();
    for (const auto& item : array.items) ASN1_TRY(node(item, depth + 1));
    out_.close_array(at, static_cast<uint32_t>(array.items.size()));
    return {};
  }
  Result<void> put(const UtcTime& time, size_t) {
    out_.utc_time(time.value);
    return {};
  }
  Result<void> put(const GeneralizedTime& time, size_t) {
    out_.generalized_time(time.value, time.offset);
    return {};
  }
  Result<void> put(const Null&, size_t) {
    out_.null();
    return {};
  }
  Result<void> put(const Undefined&, size_t) {
    out_.undefined();
    return {};
  }
  Result<void> put(const ObjectNode& object, size_t depth) {
    if (!object.object) return ErrorKind::MalformedData;
    return std::visit([&](const auto& value) { return put_object(value, depth); }, object.object->value);
  }

  Result<void> put_object(const OidValue& oid, size_t) {
    out_.oid(LabelledText(oid.oid));
    return {};
  }
  Result<void> put_object(const SetValue& set, size_t) {
    return out_.set(set.name.oid, set.value.kind, set.value.value);
  }
  Result<void> put_object(const StringValue& s, size_t) {
    out_.string_object(s.kind, s.value);
    return {};
  }
  Result<void> put_object(const DateValue& date, size_t) {
    std::optional<std::string_view> kind;
    if (date.kind) kind = *date.kind;
    out_.date_object(kind, date.date);
    return {};
  }
  Result<void> put_object(const BitStringValue& bits, size_t) {
    out_.bit_string(bits.unused_bits, bits.bits, keep_);
    return {};
  }
  Result<void> put_object(const Struct& s, size_t depth) { return children(FlatOp::Struct, s.items, depth); }
  Result<void> put_object(const ContextValue& context, size_t depth) {
    if (!context.value) return ErrorKind::MalformedData;
    out_.context(context.kind, context.tag);
    // Implicit contents are the context TLV's own octets, not a TLV below it.
    return node(*context.value, context.kind == "implicit" ? depth : depth + 1);
  }

  FlatProgram& out_;
  Keep keep_;
};

// Octets of the head: the text encoding and the offset of the texts, a word each.
constexpr size_t kHeadSize = 8;

// The largest blocks the thread's storage keeps from program to program.
constexpr size_t kKeptBlock = size_t{1} << 20;

thread_local FlatStorage thread_storage;

FlatStorage& free_storage(FlatStorage& own) {
  if (thread_storage.busy) return own;
  thread_storage.busy = true;
  return thread_storage;
}

}  // namespace

ScannedText scanned(std::string_view value) { return {value, is_ascii_only(as_octets(value))}; }

FlatProgram::FlatProgram(size_t size_hint)
    : storage_(free_storage(own_)), ops_(storage_.ops), texts_(storage_.texts) {
  // Operands add a few octets per value to the encoding's size; the slack
  // spares a doubling (a full copy) of most programs. Texts (dotted OIDs,
  // names) rarely outgrow half the encoding; room for them at the end of the
  // operations lets finish() append without a copy. Past the thread's kept
  // block, that room is claimed only once the program outgrows the block:
  // the bulk of a larger encoding may be one large value, made apart and
  // never written into the program, and megabytes claimed but never written
  // still move the allocator's heap, so that the next large value lands on
  // fresh pages (a page fault every 4 KiB).
  const size_t texts_hint = size_hint / 2 + 64;
  const size_t ops_hint = kHeadSize + size_hint + size_hint / 8 + 64 + texts_hint;
  ops_.clear();
  texts_.clear();
  storage_.made.clear();
  storage_.kept.clear();
  ops_.reserve(std::min(ops_hint, kKeptBlock), ops_hint);
  ops_.claim(kHeadSize);
  texts_.reserve(std::min(texts_hint, kKeptBlock), texts_hint);
}

FlatProgram::~FlatProgram() {
  if (&storage_ != &thread_storage) return;
  if (ops_.capacity() > kKeptBlock) ops_.release();
  if (texts_.capacity() > kKeptBlock) texts_.release();
  storage_.made.clear();
  storage_.kept.clear();
  storage_.busy = false;
}

Result<void> FlatProgram::add(const ASN1Data& node, size_t depth, Keep keep) {
  return Flattener(*this, keep).node(node, depth);
}

void FlatProgram::integer(int64_t value) {
  // Unsigned negation keeps the most negative value exact (2^63).
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  integer(value < 0, std::span(&magnitude, magnitude ? 1 : 0));
}

void FlatProgram::integer(const BigInt& value) { integer(value.is_negative(), value.words()); }

// Magnitude words least significant first, none for zero.
void FlatProgram::integer(bool negative, std::span<const uint64_t> words) {
  if (words.empty()) {
    record_head(head(FlatOp::WordInteger, 0, 1), uint64_t{0});
    return;
  }
  if (words.size() <= kMaxIntegerWords) {
    record_head(head(FlatOp::WordInteger, negative, static_cast<uint8_t>(words.size())));
    for (size_t i = words.size(); i-- > 0;) raw(words[i]);
    return;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(words.size() * 16, '0');
  size_t at = 0;
  for (size_t i = words.size(); i-- > 0;)
    for (int shift = 60; shift >= 0; shift -= 4) hex[at++] = kDigits[(words[i] >> shift) & 15];
  record_head(head(FlatOp::HexInteger, negative));
  text(hex);
}

void FlatProgram::plain_text(ScannedText value) { text_record(FlatOp::Text, value); }

// A PrintableString is plain text; an IA5String is a string object when it
// passes the printable test; a UTF8String is one unless it fails that test
// and is not all ASCII.
void FlatProgram::named_string(uint32_t tag, ScannedText value) {
  const bool object = tag == kTagIa5String    ? passes_printable_test(value.value())
                      : tag == kTagUtf8String ? value.ascii() || passes_printable_test(value.value())
                                              : false;
  if (object)
    string_object(tag, value);
  else
    plain_text(value);
}

void FlatProgram::buffer(std::span<const uint8_t> octets, Keep keep) { bytes(FlatOp::Buffer, octets, keep); }

void FlatProgram::buffer(Bytes&& octets) {
  if (octets.size() < kMadeFrom) return bytes(FlatOp::Buffer, octets, Keep::Borrow);
  // Moving the vector leaves its octets where they are.
  storage_.kept.push_back(std::move(octets));
  ++kept_count_;
  made(FlatOp::Buffer, storage_.kept.back());
}

void FlatProgram::array_buffer(std::span<const uint8_t> octets, Keep keep) {
  bytes(FlatOp::ArrayBuffer, octets, keep);
}

void FlatProgram::bytes(FlatOp code, std::span<const uint8_t> octets, Keep keep) {
  if (octets.size() < kMadeFrom) {
    record(code, static_cast<uint32_t>(octets.size()));
    ops_.append_words(octets);
    return;
  }
  if (keep == Keep::Copy) {
    storage_.kept.emplace_back(octets.begin(), octets.end());
    ++kept_count_;
    octets = storage_.kept.back();
  }
  made(code, octets);
}

void FlatProgram::made(FlatOp code, std::span<const uint8_t> octets) {
  record(FlatOp::Made, made_count_++);
  storage_.made.push_back(MadeBytes{octets, code == FlatOp::ArrayBuffer});
}

void FlatProgram::utc_time(const DateTime& time) { record(FlatOp::Date, millis(time)); }

// The wall-clock year decides, as it does when the date is written again;
// the Date is the UTC instant either way.
void FlatProgram::generalized_time(const DateTime& time, int32_t offset) {
  if (local_year_from_2050(time, offset))
    op(FlatOp::Date);
  else
    label_record(FlatOp::DateObject, LabelledText("general"), true, 1);
  f64(millis(time));
}

void FlatProgram::oid_text(std::string_view value) { text_record(FlatOp::Oid, ScannedText{value, true}); }

Result<void> FlatProgram::set(std::string_view name, std::string_view kind, std::string_view value) {
  const std::optional<uint32_t> tag = tag_of_string_kind(kind);
  if (!tag) return ErrorKind::UnknownStringFormat;
  return set(LabelledText(name), *tag, scanned(value));
}

Result<void> FlatProgram::set(const LabelledText& name, uint32_t tag, ScannedText value) {
  if (!is_named_string_tag(tag)) return ErrorKind::UnknownStringFormat;
  // The string types are numbered by their tags.
  const auto type = static_cast<StringType>(tag);
  // Whether the value is ASCII rules out the UTF-8 type or the IA5 one
  // before any printable test.
  const bool ruled_out = value.ascii() ? type == StringType::Utf8 : type == StringType::Ia5;
  const bool plain = !ruled_out && natural_string_type(value.value(), value.ascii()) == type;
  if (plain) {
    plain_set(name, value);
    return {};
  }
  label_record(FlatOp::Set, name, true, 0);
  string_object(tag, value);
  return {};
}

void FlatProgram::string_object(std::string_view kind, ScannedText value) {
  label_record(FlatOp::StringObject, LabelledText(kind));
  text(value);
}

void FlatProgram::string_object(uint32_t tag, ScannedText value) {
  record_head(labelled_head(FlatOp::StringObject, kStringKindLabels[tag]));
  text(value);
}

void FlatProgram::date_object(std::optional<std::string_view> kind, const DateTime& time) {
  if (kind)
    label_record(FlatOp::DateObject, LabelledText(*kind), false, 1);
  else
    op(FlatOp::DateObject);
  f64(millis(time));
}

void FlatProgram::bit_string(std::optional<uint8_t> unused_bits, std::span<const uint8_t> bits, Keep keep) {
  record_head(head(FlatOp::BitString, unused_bits.has_value(), unused_bits.value_or(0)));
  buffer(bits, keep);
}

void FlatProgram::bit_string(std::optional<uint8_t> unused_bits, Bytes&& bits) {
  record_head(head(FlatOp::BitString, unused_bits.has_value(), unused_bits.value_or(0)));
  buffer(std::move(bits));
}

void FlatProgram::context(std::string_view kind, uint32_t tag) {
  label_record(FlatOp::Context, LabelledText(kind));
  u32(tag);
}

void FlatProgram::context(bool is_explicit, uint32_t tag) {
  record_head(labelled_head(FlatOp::Context, is_explicit ? kExplicitLabel : kImplicitLabel), tag);
}

void FlatProgram::close_array(size_t at, uint32_t count) {
  std::memcpy(ops_.data() + at, &count, sizeof count);
  if (count == 2 || count == 3) fold_identified(at - sizeof count, count);
}

bool FlatProgram::extension(const LabelledText& name, bool critical, std::span<const uint8_t> octets) {
  if (octets.size() >= kMadeFrom) return false;
  label_record(FlatOp::Extension, name, true, critical);
  u32(static_cast<uint32_t>(octets.size()));
  ops_.append_words(octets);
  return true;
}

// The Array's two words and its elements' heads go; the identifier's label
// or operand (a text's length: an identifier is ASCII, never octets in
// place) and the octets' length and octets stay, moved up.
void FlatProgram::fold_identified(size_t array_at, uint32_t count) {
  constexpr size_t kWord = sizeof(uint32_t);
  uint8_t* const ops = ops_.data();
  const size_t end = ops_.size();
  const auto word_at = [&](size_t at) {
    uint32_t word;
    std::memcpy(&word, ops + at, kWord);
    return word;
  };
  size_t at = array_at + 2 * kWord;
  if (end < at + 2 * kWord) return;
  const uint32_t oid = word_at(at);
  if ((oid & 0xFF) != static_cast<uint32_t>(FlatOp::Oid)) return;
  const size_t oid_size = (oid >> 24) != 0 ? kWord : 2 * kWord;
  at += oid_size;
  if (end < at + kWord) return;
  FlatOp fused = FlatOp::OidNull;
  uint8_t critical = 0;
  size_t tail = end;
  if (count != 2 || word_at(at) != head(FlatOp::Null) || at + kWord != end) {
    if (count == 3) {
      if (word_at(at) != head(FlatOp::True)) return;
      critical = 1;
      at += kWord;
    }
    if (end < at + 2 * kWord || word_at(at) != head(FlatOp::Buffer)) return;
    const uint32_t length = word_at(at + kWord);
    if (end - at != 2 * kWord + ((size_t{length} + 3) & ~size_t{3})) return;
    fused = FlatOp::Extension;
    tail = at + kWord;
  }
  const uint32_t fused_head = (oid & 0xFF000000) | head(fused, critical);
  std::memcpy(ops + array_at, &fused_head, kWord);
  size_t out = array_at + kWord;
  if (oid_size == 2 * kWord) {
    std::memmove(ops + out, ops + array_at + 3 * kWord, kWord);
    out += kWord;
  }
  std::memmove(ops + out, ops + tail, end - tail);
  ops_.truncate(out + (end - tail));
}

void FlatProgram::rewind(Mark at) {
  ops_.truncate(at.ops);
  texts_.truncate(at.texts);
  made_count_ = at.made;
  kept_count_ = at.kept;
  storage_.made.resize(made_count_);
  storage_.kept.resize(kept_count_);
  encoding_ = at.encoding;
}

double FlatProgram::millis(const DateTime& time) { return static_cast<double>(to_unix_millis(time)); }

uint32_t FlatProgram::other_text_operand(std::string_view value) {
  if (is_valid_utf8(as_octets(value))) {
    encoding_ = FlatTexts::Utf8;
    return utf16_length(value);
  }
  // Decoded on its own, so its replacement characters cannot reach a neighbour.
  return static_cast<uint32_t>(value.size()) | kInlineText;
}

std::span<const uint8_t> FlatProgram::finish() {
  const uint32_t head[2] = {static_cast<uint32_t>(encoding_), static_cast<uint32_t>(ops_.size())};
  std::memcpy(ops_.data(), head, sizeof head);
  ops_.append(texts_.bytes());
  texts_.clear();
  return ops_.bytes();
}

FlatProgram::Parts FlatProgram::parts() const {
  const std::span<const uint8_t> program = ops_.bytes();
  uint32_t texts_at;
  std::memcpy(&texts_at, program.data() + sizeof texts_at, sizeof texts_at);
  return {program.first(texts_at), program.subspan(texts_at), static_cast<FlatTexts>(program[0])};
}

}  // namespace asn1::addon
