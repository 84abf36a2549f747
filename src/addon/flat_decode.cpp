#include "addon/flat_decode.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/choice.hpp"
#include "core/decode.hpp"
#include "core/limits.hpp"

namespace asn1::addon {
namespace {

constexpr uint32_t kTagBitString = 3;
constexpr uint32_t kTagOid = 6;
constexpr uint32_t kTagSet = 17;

// The elements of the SEQUENCEs being decoded, innermost last, delimited
// once. Kept per thread for the next decoding, up to kKeptElements: a
// decoding never runs JavaScript, so never starts another.
thread_local std::vector<ByteView> element_stack;
constexpr size_t kKeptElements = 4096;

// The kind dispatch of decode_record, each value written in its shape as
// soon as it is decoded. `depth` is the value's depth in the tree that
// decode_record would build.
class FlatDecoder {
 public:
  FlatDecoder(Nesting& nesting, FlatProgram& out) : nesting_(nesting), out_(out), elements_(element_stack) {
    if (elements_.capacity() > kKeptElements) std::vector<ByteView>().swap(elements_);
    elements_.clear();
  }
  FlatDecoder(const FlatDecoder&) = delete;
  FlatDecoder& operator=(const FlatDecoder&) = delete;

  [[nodiscard]] Result<void> decode(const RecordView& record) {
    ASN1_TRY(value(record, 0));
    if (shape_failure_) return std::move(*shape_failure_);
    return {};
  }

 private:
  // The first failure of a shape is kept until decoding ends.
  void note(Result<void> shaped) {
    if (!shaped && !shape_failure_) shape_failure_ = std::move(shaped).failure();
  }
  void check_depth(size_t depth) {
    if (depth > kMaxDepth) note(ErrorKind::MalformedData);
  }

  Result<void> value(const RecordView& record, size_t depth) {
    NestingLevel level(nesting_);
    if (!level.entered()) return ErrorKind::MalformedData;
    check_depth(depth);
    const ByteView data = record.data;
    switch (record.kind) {
      case ValueKind::Bool: {
        ASN1_TRY_ASSIGN(const bool boolean, read_boolean(data));
        out_.boolean(boolean);
        return {};
      }
      case ValueKind::Integer: {
        if (auto small = read_integer_i64(data)) {
          out_.integer(*small);
          return {};
        }
        auto big = read_integer_big(data);
        if (!big) return ErrorKind::MalformedData;
        out_.integer(*big);
        return {};
      }
      case ValueKind::BigInteger: {
        ASN1_TRY_ASSIGN(const BigInt big, read_integer_big(data));
        out_.integer(big);
        return {};
      }
      case ValueKind::OtherString: {
        ASN1_TRY_ASSIGN(const std::string text, read_character_string(data, record.tag, record.tag_class));
        out_.plain_text(text);
        return {};
      }
      case ValueKind::String:
        return named_string(record);
      case ValueKind::OctetString: {
        ASN1_TRY_ASSIGN(const Bytes octets, read_octet_string(data));
        out_.buffer(octets);
        return {};
      }
      case ValueKind::Sequence:
        return sequence(data, depth);
      case ValueKind::Object:
        return object(record, depth);
      case ValueKind::Time: {
        ASN1_TRY_ASSIGN(const TimeValue time, read_record_time(record));
        if (time.generalized)
          out_.generalized_time(time.value, 0);
        else
          out_.utc_time(time.value);
        return {};
      }
      case ValueKind::Unknown: {
        ASN1_TRY_ASSIGN(const Bytes raw, read_any(data));
        out_.array_buffer(raw);
        return {};
      }
      case ValueKind::Null:
      case ValueKind::Undefined:
        out_.null();
        return {};
    }
    return ErrorKind::MalformedData;  // Not reached: every kind is handled above.
  }

  Result<void> named_string(const RecordView& record) {
    ASN1_TRY_ASSIGN(const std::string text, read_named_string(record));
    if (record.tag == 12)
      out_.utf8_string(text);
    else if (record.tag == 19)
      out_.plain_text(text);
    else
      out_.ia5_string(text);
    return {};
  }

  Result<void> sequence(ByteView data, size_t depth) {
    const size_t first = elements_.size();
    ASN1_TRY_ASSIGN(const SequenceContents sequence, sequence_contents(data, &elements_));
    const size_t end = elements_.size();
    out_.open(FlatOp::Array, static_cast<uint32_t>(sequence.count));
    for (size_t i = first; i < end; ++i) ASN1_TRY(value(classify_view(elements_[i]), depth + 1));
    elements_.resize(first);
    return {};
  }

  // The object CHOICE when its first TLV is the alternative it names and
  // decodes as one; any other case goes through the tree, which tries the
  // alternatives in turn over the shared position. The level is taken.
  Result<void> object(const RecordView& record, size_t depth) {
    const ByteView data = record.data;
    if (record.tag_class == TagClass::Context) return context(data, depth);
    if (record.tag == kTagOid) {
      if (auto oid = read_object_identifier(data)) {
        out_.oid(oid->oid);
        return {};
      }
    } else if (record.tag == kTagSet) {
      if (auto set = read_set(data)) {
        note(out_.set(set->name.oid, set->value.kind, set->value.value));
        return {};
      }
    } else if (record.tag == kTagBitString) {
      if (auto bits = read_bit_string(data)) {
        out_.bit_string(bits->unused_bits, bits->bits);
        return {};
      }
    }
    return through_tree(data, depth);
  }

  // A context-class first TLV: every universal alternative refuses it
  // without moving, so the context reader takes it.
  Result<void> context(ByteView data, size_t depth) {
    BerReader reader(data);
    auto tlv = reader.read_any();
    if (!tlv) return through_tree(data, depth);
    const RecordView head = classify_view(tlv->whole);
    const ByteView contents = tlv->whole.subspan(tlv->header_size());
    if (!head.constructed) {
      out_.context("implicit", head.tag);
      check_depth(depth + 1);
      out_.array_buffer(contents);
      return {};
    }
    out_.context("explicit", head.tag);
    if (!value(classify_view(contents), depth + 1)) return ErrorKind::MalformedData;
    return {};
  }

  Result<void> through_tree(ByteView data, size_t depth) {
    BerReader reader(data);
    auto object = decode_object_alternatives(reader, nesting_);
    if (!object) return ErrorKind::MalformedData;
    note(out_.add(make_object(std::move(object->value)), depth));
    return {};
  }

  Nesting& nesting_;
  FlatProgram& out_;
  std::optional<Failure> shape_failure_;
  std::vector<ByteView>& elements_;
};

}  // namespace

Result<void> decode_flat(const RecordView& record, Nesting& nesting, FlatProgram& out) {
  return FlatDecoder(nesting, out).decode(record);
}

}  // namespace asn1::addon
