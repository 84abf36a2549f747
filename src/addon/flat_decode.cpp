#include "addon/flat_decode.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "addon/flat_oid_texts.hpp"
#include "core/bigint.hpp"
#include "core/choice.hpp"
#include "core/decode.hpp"
#include "core/limits.hpp"
#include "core/oid.hpp"
#include "core/text.hpp"
#include "core/values.hpp"

// Keeps a function out of its callers (see OnePass::sequence), or puts it
// into them (see OnePass::value).
#if defined(_MSC_VER)
#define ASN1_NOINLINE __declspec(noinline)
#define ASN1_INLINE __forceinline
#else
#define ASN1_NOINLINE __attribute__((noinline))
#define ASN1_INLINE inline __attribute__((always_inline))
#endif

namespace asn1::addon {
namespace {

std::string_view as_text(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Contents as text, scanned; none when they are not UTF-8. ASCII, the usual
// case, needs no further check.
std::optional<ScannedText> utf8_text(ByteView contents) {
  if (is_ascii_only(contents)) return ScannedText{as_text(contents), true};
  if (!is_valid_utf8(contents)) return std::nullopt;
  return ScannedText{as_text(contents), false};
}

// Eight octets as a big-endian word, which compilers read in one load.
uint64_t big_endian_word(const uint8_t* at) {
  uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word = (word << 8) | at[i];
  return word;
}

// How a step of the pass ends: done, or failed with an error kind or a
// parse error, the only failures decoding makes. One short word, so that the
// recursion hands it back in a register; a Result<void>, which can hold a
// host error's text, goes through memory at every TLV.
class Step {
 public:
  Step() = default;
  Step(ErrorKind kind) : code_(kKind | static_cast<uint8_t>(kind)) {}      // NOLINT
  Step(ParseError parse) : code_(kParse | static_cast<uint8_t>(parse)) {}  // NOLINT
  // A core routine's failure, which in decoding is a kind or a parse error.
  Step(const Failure& failure)  // NOLINT
      : Step(failure.parse() ? Step(*failure.parse())
                             : Step(failure.kind() ? *failure.kind() : ErrorKind::MalformedData)) {}

  explicit operator bool() const { return code_ == 0; }
  Result<void> result() const {
    if (code_ == 0) return {};
    const auto code = static_cast<uint8_t>(code_);
    if (code_ & kParse) return static_cast<ParseError>(code);
    return static_cast<ErrorKind>(code);
  }

 private:
  static constexpr uint16_t kKind = 0x100, kParse = 0x200;
  uint16_t code_ = 0;  // 0 when done
};

// The text of a primitive character string TLV of universal tag `tag`, into
// `out`: its own octets when they are UTF-8, else converted into
// `converted`. Fails as character_string_value does. ASCII, the usual case,
// is taken here; the rest out of line, so that this inlines into callers
// and the text reaches them in registers.
ASN1_NOINLINE Step other_string_text(const Tlv& tlv, uint32_t tag, std::string& converted, ScannedText& out) {
  if (tag != kTagBmpString && tag != kTagUniversalString) {
    if (!is_valid_utf8(tlv.contents)) return ErrorKind::MalformedData;
    out = ScannedText{as_text(tlv.contents), false};
    return {};
  }
  ASN1_TRY_ASSIGN(converted, character_string_value(tlv, tag));
  out = scanned(converted);
  return {};
}

inline Step string_text(const Tlv& tlv, uint32_t tag, std::string& converted, ScannedText& out) {
  if (tag != kTagBmpString && tag != kTagUniversalString && is_ascii_only(tlv.contents)) {
    out = ScannedText{as_text(tlv.contents), true};
    return {};
  }
  return other_string_text(tlv, tag, converted, out);
}

// The first failure of a shape, kept until decoding ends.
class ShapeFailure {
 public:
  void note(Result<void> shaped) {
    if (!shaped && !failure_) failure_ = std::move(shaped).failure();
  }
  bool noted() const { return failure_.has_value(); }
  void forget() { failure_.reset(); }
  Result<void> result() && {
    if (failure_) return std::move(*failure_);
    return {};
  }

 private:
  std::optional<Failure> failure_;
};

// Decodes values into the program as it meets them. `depth` is a value's
// depth in the tree that decode_record would build.
class OnePass {
 public:
  OnePass(FlatProgram& out, Nesting& nesting, OidTexts& oid_texts)
      : out_(out), nesting_(nesting), oid_texts_(oid_texts) {}

  Result<void> shape() && { return std::move(shape_).result(); }

  // The value whose TLV starts `data`, which has yet to be delimited.
  ASN1_NOINLINE Step value_at(ByteView data, size_t depth) {
    Tlv room;
    return value(data, delimit(data, room), depth);
  }

 private:
  // The value whose TLV starts `data`; `tlv` is that TLV, null when `data`
  // does not delimit. One dispatch on the first octet's kind. Inline: a
  // SEQUENCE's elements go straight to their kind's step. Each value below
  // another takes a level as well as a depth, so the level refused past
  // kMaxDepth is also the bound of the depth the program's shape allows.
  ASN1_INLINE Step value(ByteView data, const Tlv* tlv, size_t depth) {
    NestingLevel level(nesting_);
    if (!level.entered()) return ErrorKind::MalformedData;
    const TagFacts& head = classify_facts(data);
    switch (head.kind) {
      case ValueKind::Sequence:
        return sequence(data, tlv, depth);
      case ValueKind::Object:
        return object(head, data, tlv, depth);
      default:
        return primitive(head, tlv);
    }
  }

  // The kinds that hold no value below them, apart from the recursion, so
  // that its frame stays small.
  Step primitive(const TagFacts& head, const Tlv* delimited) {
    switch (head.kind) {
      case ValueKind::Null:
      case ValueKind::Undefined:
        out_.null();
        return {};
      case ValueKind::Unknown: {
        if (!delimited) return ErrorKind::MalformedData;
        out_.array_buffer(delimited->whole);
        return {};
      }
      case ValueKind::Bool: {
        const Tlv* tlv = universal_tlv(head, delimited);
        if (!tlv) return ErrorKind::MalformedData;
        ASN1_TRY_ASSIGN(const bool value, boolean_value(*tlv));
        out_.boolean(value);
        return {};
      }
      case ValueKind::Integer:
      case ValueKind::BigInteger: {
        const Tlv* tlv = universal_tlv(head, delimited);
        if (!tlv) return ErrorKind::MalformedData;
        integer(*tlv);
        return {};
      }
      case ValueKind::OtherString:
        if (!is_character_string_tag(head.tag)) return ErrorKind::UnknownStringFormat;
        [[fallthrough]];
      case ValueKind::String: {
        const Tlv* tlv = universal_tlv(head, delimited);
        if (!tlv) return ErrorKind::MalformedData;
        ScannedText text;
        if (const Step read = string_text(*tlv, head.tag, converted_, text); !read) return read;
        if (head.kind == ValueKind::OtherString)
          out_.plain_text(text);
        else
          out_.named_string(head.tag, text);
        return {};
      }
      case ValueKind::OctetString: {
        const Tlv* tlv = universal_tlv(head, delimited);
        if (!tlv) return ErrorKind::MalformedData;
        out_.buffer(tlv->contents);
        return {};
      }
      case ValueKind::Time: {
        const Tlv* tlv = universal_tlv(head, delimited);
        if (!tlv) return ErrorKind::MalformedData;
        const bool generalized = head.tag == kTagGeneralizedTime;
        DateTime time;
        if (const Step read = time_of(*tlv, generalized ? TimePattern::Generalized : TimePattern::Utc, time);
            !read)
          return read;
        if (generalized)
          out_.generalized_time(time, 0);
        else
          out_.utc_time(time);
        return {};
      }
      case ValueKind::Sequence:
      case ValueKind::Object:
        break;
    }
    return ErrorKind::MalformedData;  // Not reached: value() takes the other kinds.
  }

  // The TLV at `data`, read into `room`; null when it does not delimit.
  static const Tlv* delimit(ByteView data, Tlv& room) {
    if (delimit_common(data, room)) return &room;
    auto tlv = parse_tlv(data);
    if (!tlv) return nullptr;
    room = *tlv;
    return &room;
  }

  // `tlv` when it carries the universal tag of `head`: records of
  // the other classes are classified by their number alone and then refused
  // by the universal type's own rules. What passes is primitive: the first
  // octet of any constructed universal TLV but a SEQUENCE or SET (0x24 for a
  // segmented OCTET STRING) names a tag past the table.
  static const Tlv* universal_tlv(const TagFacts& head, const Tlv* tlv) {
    return tlv && tlv->tag == universal(head.tag) ? tlv : nullptr;
  }

  // Integers of either kind have one shape, their sign and magnitude
  // words; `tlv` is primitive (see universal_tlv).
  void integer(const Tlv& tlv) {
    if (!word_integer(tlv.contents)) out_.integer(BigInt::from_twos_complement(tlv.contents));
  }

  // Two's complement contents of up to kIntegerWords words (and its sign)
  // written without the allocation of a BigInt; false, writing nothing, for
  // any larger one.
  static constexpr size_t kIntegerWords = 8;
  bool word_integer(ByteView digits) {
    if (digits.empty()) {
      out_.integer(false, {});
      return true;
    }
    // Octets that only repeat the sign, as the BigInt drops them.
    while (digits.size() > 8 * kIntegerWords &&
           ((digits[0] == 0x00 && !(digits[1] & 0x80)) || (digits[0] == 0xFF && (digits[1] & 0x80))))
      digits = digits.subspan(1);
    if (digits.size() > 8 * kIntegerWords) return false;
    const bool negative = digits[0] & 0x80;
    std::array<uint64_t, kIntegerWords> words;
    size_t count = 0;
    // Least significant word first, each of eight octets, but the most
    // significant one, of those left, extended by the sign.
    size_t end = digits.size();
    for (; end >= 8; end -= 8) words[count++] = big_endian_word(digits.data() + end - 8);
    if (end > 0) {
      uint64_t word = negative ? ~uint64_t{0} : 0;
      for (size_t at = 0; at < end; ++at) word = (word << 8) | digits[at];
      words[count++] = word;
    }
    if (negative) {
      // The magnitude: the two's complement negated across the words.
      bool carry = true;
      for (size_t i = 0; i < count; ++i) {
        words[i] = ~words[i] + (carry ? 1 : 0);
        carry = carry && words[i] == 0;
      }
    }
    while (count > 0 && words[count - 1] == 0) --count;
    out_.integer(negative, std::span(words.data(), count));
    return true;
  }

  // The plain forms straight from the octets, which they hold in ASCII; any
  // other text once it is known to be UTF-8.
  static Step time_of(const Tlv& tlv, TimePattern pattern, DateTime& out) {
    if (parse_plain_time(as_text(tlv.contents), pattern, out)) return {};
    return other_time(tlv.contents, pattern, out);
  }
  ASN1_NOINLINE static Step other_time(ByteView contents, TimePattern pattern, DateTime& out) {
    auto text = utf8_text(contents);
    if (!text) return ErrorKind::MalformedData;
    ASN1_TRY_ASSIGN(out, parse_time(text->value(), pattern));
    return {};
  }

  // A SEQUENCE is an Array of its elements when its contents split into
  // whole TLVs, else an empty Array. Elements are decoded as they are
  // delimited; once the contents turn out not to split, what they wrote is
  // taken back, even when one of them failed (its failure stands only when
  // the rest splits). Out of line: the elements' value() is inlined here,
  // and this frame, not every TLV's, is the one the recursion sets up.
  ASN1_NOINLINE Step sequence(ByteView data, const Tlv* tlv, size_t depth) {
    if (!tlv || tlv->tag != universal(kTagSequence)) return unsplittable(data);
    if (!tlv->constructed) {
      out_.open(FlatOp::Array, 0);
      return {};
    }
    if (identified(tlv->contents)) return {};
    const Undo undo{out_.mark(), shape_.noted(), nesting_.exceeded()};
    const size_t count_at = out_.open_array();
    BerReader items(tlv->contents);
    uint32_t count = 0;
    Tlv element;
    while (!items.empty()) {
      if (!items.next(element)) return not_split(undo, items.rest());
      ++count;
      const Step decoded = value(element.whole, &element, depth + 1);
      if (decoded) continue;
      while (!items.empty())
        if (!items.next(element)) return not_split(undo, items.rest());
      return decoded;
    }
    out_.close_array(count_at, count);
    return {};
  }

  // Contents that close_array would fold, in the forms certificates give
  // them (every element a one-octet identifier and a short length): an
  // identifier and a NULL (an AlgorithmIdentifier), an identifier, an
  // optional TRUE and octets (an extension). Written folded at once, as the
  // loop would leave them; false, writing nothing, for any other contents,
  // which the loop then reads.
  bool identified(ByteView contents) {
    const uint8_t* const at = contents.data();
    const size_t n = contents.size();
    if (n < 4 || at[0] != 0x06 || at[1] >= 0x80) return false;
    const size_t second = 2 + size_t{at[1]};  // the second element's identifier octet
    if (second + 2 > n) return false;
    const ByteView name = contents.subspan(2, at[1]);
    const bool null = at[second] == 0x05;
    const bool critical = at[second] == 0x01;
    Tlv octets;
    if (null) {
      if (at[second + 1] >= 0x80 || second + 2 + at[second + 1] != n) return false;
    } else {
      // A TRUE of one octet first, or the octets at once.
      const size_t octets_at = critical ? second + 3 : second;
      if (critical && (octets_at > n || at[second + 1] != 1 || at[second + 2] == 0)) return false;
      if (!delimit_common(contents.subspan(octets_at), octets) || octets.whole[0] != 0x04 ||
          octets_at + octets.whole.size() != n)
        return false;
    }
    // The elements' level: refused, the loop refuses the first of them too.
    NestingLevel level(nesting_);
    if (!level.entered()) return false;
    auto text = oid_text(name);
    if (!text) return false;
    if (null) {
      out_.oid_null(*text);
      return true;
    }
    return out_.extension(*text, critical, octets.contents);
  }

  struct Undo {
    FlatProgram::Mark program;
    bool shape_noted;
    bool exceeded;
  };

  Step not_split(const Undo& undo, ByteView at) {
    out_.rewind(undo.program);
    if (!undo.shape_noted) shape_.forget();
    nesting_.restore_exceeded(undo.exceeded);
    return unsplittable(at);
  }

  // Contents that do not split are an empty SEQUENCE, unless they are merely
  // nested too deeply.
  Step unsplittable(ByteView at) {
    if (nesting_too_deep(at)) return ErrorKind::MalformedData;
    out_.open(FlatOp::Array, 0);
    return {};
  }

  // The object CHOICE when its first TLV is the alternative it names and
  // decodes as one; any other case goes through the tree, which tries the
  // alternatives in turn over the shared position.
  Step object(const TagFacts& head, ByteView data, const Tlv* delimited, size_t depth) {
    if (head.tag_class == TagClass::Context) return context(data, delimited, depth);
    if (const Tlv* tlv = universal_tlv(head, delimited)) {
      if (head.tag == kTagOid && oid(*tlv)) return {};
      if (head.tag == kTagSet && set(*tlv)) return {};
      if (head.tag == kTagBitString) {
        bit_string(*tlv);
        return {};
      }
    }
    return through_tree(data, depth);
  }

  // The text of a primitive OBJECT IDENTIFIER's contents, its registered
  // name or dotted, with its label; none when they do not decode or have
  // too many octets for the arcs' room (the tree takes those). The text lies
  // in oid_texts_ or dotted_, and holds until the next call. One kept is
  // found inline; the others are made out of line.
  std::optional<LabelledText> oid_text(ByteView contents) {
    if (auto kept = oid_texts_.find(contents)) return kept;
    return new_oid_text(contents);
  }

  ASN1_NOINLINE std::optional<LabelledText> new_oid_text(ByteView contents) {
    std::string_view text;
    if (auto name = oid_name_by_contents(contents)) {
      text = *name;
    } else {
      if (contents.size() + 1 > arcs_.size()) return std::nullopt;
      auto count = oid_arcs_from_contents(contents, arcs_);
      if (!count) return std::nullopt;
      text = {dotted_.data(), print_dotted_into(std::span(arcs_.data(), *count), dotted_.data())};
    }
    const LabelledText labelled(text);
    oid_texts_.keep(contents, labelled);
    return labelled;
  }

  bool oid(const Tlv& tlv) {
    auto text = oid_text(tlv.contents);
    if (!text) return false;
    out_.oid(*text);
    return true;
  }

  // A SET holding exactly one SEQUENCE { OBJECT IDENTIFIER, character string }.
  bool set(const Tlv& tlv) {
    if (!tlv.constructed) return false;
    ByteView name_contents;
    Tlv value;
    if (!attribute(tlv.contents, name_contents, value)) return false;
    auto name = oid_text(name_contents);
    if (!name) return false;
    // A primitive universal character string: its identifier octet is its tag.
    const uint8_t tag = value.whole[0];
    if (tag >= 0x1F || !is_character_string_tag(tag)) return false;
    // A PrintableString all in its set, the commonest value, is plain ASCII
    // text, which no other test changes.
    const std::string_view contents = as_text(value.contents);
    if (tag == kTagPrintableString && is_printable_string(contents)) {
      out_.plain_set(*name, ScannedText{contents, true});
      return true;
    }
    ScannedText text;
    if (!string_text(value, tag, converted_, text)) return false;
    shape_.note(out_.set(*name, tag, text));
    return true;
  }

  // The primitive identifier's contents and the value TLV of the one
  // SEQUENCE { OBJECT IDENTIFIER, value } that `contents` hold; false when
  // they hold anything else.
  static bool attribute(ByteView contents, ByteView& name, Tlv& value) {
    if (short_attribute(contents, name, value)) return true;
    static constexpr BerTag kSequence = universal(kTagSequence), kOid = universal(kTagOid);
    BerReader set_items(contents);
    Tlv sequence;
    if (!set_items.next(sequence, &kSequence) || !sequence.constructed || !set_items.empty()) return false;
    BerReader fields(sequence.contents);
    Tlv name_tlv;
    if (!fields.next(name_tlv, &kOid) || name_tlv.constructed) return false;
    name = name_tlv.contents;
    return fields.next(value) && fields.empty();
  }

  // attribute() for the form names nearly always take, the SEQUENCE and the
  // identifier with one-octet lengths: read from the octets, without
  // delimiting each TLV on its own. False, for attribute() to read them,
  // for any other.
  static bool short_attribute(ByteView contents, ByteView& name, Tlv& value) {
    const uint8_t* const at = contents.data();
    const size_t n = contents.size();
    if (n < 4 || at[0] != 0x30 || at[1] >= 0x80 || at[1] != n - 2 || at[2] != 0x06 || at[3] >= 0x80)
      return false;
    const size_t value_at = 4 + size_t{at[3]};
    if (value_at > n) return false;
    const ByteView rest = contents.subspan(value_at);
    if (!delimit_common(rest, value) || value.whole.size() != rest.size()) return false;
    name = contents.subspan(4, at[3]);
    return true;
  }

  // A BIT STRING TLV, which classification leaves primitive: the unused-bit
  // octet and the bits, or nothing.
  void bit_string(const Tlv& tlv) {
    if (tlv.contents.empty())
      out_.bit_string(std::nullopt, ByteView{});
    else
      out_.bit_string(tlv.contents[0], tlv.contents.subspan(1));
  }

  // A context-class first TLV: every universal alternative refuses it
  // without moving, so the context reader takes it.
  Step context(ByteView data, const Tlv* tlv, size_t depth) {
    if (!tlv) return through_tree(data, depth);
    const ContextSplit split = split_context(*tlv);
    out_.context(split.is_explicit, split.tag);
    if (!split.is_explicit) {
      // The raw contents are no TLV of their own: they take no level.
      out_.array_buffer(split.contents);
      return {};
    }
    if (!value_at(split.contents, depth + 1)) return ErrorKind::MalformedData;
    return {};
  }

  Step through_tree(ByteView data, size_t depth) {
    BerReader reader(data);
    auto object = decode_object_alternatives(reader, nesting_);
    if (!object) return ErrorKind::MalformedData;
    shape_.note(out_.add(make_object(std::move(object->value)), depth, Keep::Copy));
    return {};
  }

  FlatProgram& out_;
  Nesting& nesting_;
  ShapeFailure shape_;
  OidTexts& oid_texts_;
  // The UTF-8 text of the last BMPString or UniversalString, kept until the next.
  std::string converted_;
  // Room for the arcs of an identifier and for their dotted text.
  std::array<uint32_t, kInlineOidArcs> arcs_;
  std::array<char, kInlineOidArcs * kMaxArcText> dotted_;
};

}  // namespace

Result<void> decode_flat(const RecordView& record, Nesting& nesting, FlatProgram& out) {
  thread_local OidTexts oid_texts;
  OnePass pass(out, nesting, oid_texts);
  const Step decoded = pass.value_at(record.data, 0);
  if (!decoded) return decoded.result();
  return std::move(pass).shape();
}

}  // namespace asn1::addon
