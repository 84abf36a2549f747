#include "addon/flat_decode.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/choice.hpp"
#include "core/decode.hpp"
#include "core/decode_dispatch.hpp"
#include "core/limits.hpp"

namespace asn1::addon {
namespace {

constexpr uint32_t kTagBitString = 3;
constexpr uint32_t kTagOid = 6;
constexpr uint32_t kTagSet = 17;

// The first failure of a shape, kept until decoding ends.
class ShapeFailure {
 public:
  void note(Result<void> shaped) {
    if (!shaped && !failure_) failure_ = std::move(shaped).failure();
  }
  Result<void> result() && {
    if (failure_) return std::move(*failure_);
    return {};
  }

 private:
  std::optional<Failure> failure_;
};

// Writes each value in its shape as soon as it is decoded. `depth` is the
// value's depth in the tree that decode_record would build.
class FlatSink {
 public:
  FlatSink(FlatProgram& out, size_t depth, ShapeFailure& shape) : out_(out), depth_(depth), shape_(shape) {
    if (depth > kMaxDepth) shape.note(ErrorKind::MalformedData);
  }

  void boolean(bool value) { out_.boolean(value); }
  void integer(int64_t value) { out_.integer(value); }
  void integer(const BigInt& value) { out_.integer(value); }
  void text(const std::string& text) { out_.plain_text(text); }
  void named_string(uint32_t tag, const std::string& text) {
    if (tag == 12)
      out_.utf8_string(text);
    else if (tag == 19)
      out_.plain_text(text);
    else
      out_.ia5_string(text);
  }
  void octets(const Bytes& octets) { out_.buffer(octets); }
  void time(const TimeValue& time) {
    if (time.generalized)
      out_.generalized_time(time.value, 0);
    else
      out_.utc_time(time.value);
  }
  void raw(const Bytes& octets) { out_.array_buffer(octets); }
  void null() { out_.null(); }

  struct Elements {
    FlatSink& parent;
    FlatSink element() { return parent.child(); }
  };
  Elements sequence(uint64_t count) {
    out_.open(FlatOp::Array, static_cast<uint32_t>(count));
    return Elements{*this};
  }

  // The object CHOICE when its first TLV is the alternative it names and
  // decodes as one; any other case goes through the tree, which tries the
  // alternatives in turn over the shared position.
  Result<void> object(ByteView data, Nesting& nesting) {
    const RecordView head = classify_view(data);
    if (head.tag_class == TagClass::Context) return context(data, nesting);
    if (head.tag == kTagOid) {
      if (auto oid = read_object_identifier(data)) {
        out_.oid(oid->oid);
        return {};
      }
    } else if (head.tag == kTagSet) {
      if (auto set = read_set(data)) {
        shape_.note(out_.set(set->name.oid, set->value.kind, set->value.value));
        return {};
      }
    } else if (head.tag == kTagBitString) {
      if (auto bits = read_bit_string(data)) {
        out_.bit_string(bits->unused_bits, bits->bits);
        return {};
      }
    }
    return through_tree(data, nesting);
  }

 private:
  FlatSink child() { return FlatSink(out_, depth_ + 1, shape_); }

  // A context-class first TLV: every universal alternative refuses it
  // without moving, so the context reader takes it.
  Result<void> context(ByteView data, Nesting& nesting) {
    BerReader reader(data);
    auto tlv = reader.read_any();
    if (!tlv) return through_tree(data, nesting);
    const RecordView head = classify_view(tlv->whole);
    const ByteView contents = tlv->whole.subspan(tlv->header_size());
    out_.context(head.constructed ? "explicit" : "implicit", head.tag);
    FlatSink inner = child();
    if (!head.constructed) {
      out_.array_buffer(contents);  // the raw contents, as the inner value
      return {};
    }
    if (!decode_by_kind(classify_view(contents), nesting, inner)) return ErrorKind::MalformedData;
    return {};
  }

  Result<void> through_tree(ByteView data, Nesting& nesting) {
    BerReader reader(data);
    auto object = decode_object_alternatives(reader, nesting);
    if (!object) return ErrorKind::MalformedData;
    shape_.note(out_.add(make_object(std::move(object->value)), depth_));
    return {};
  }

  FlatProgram& out_;
  size_t depth_;
  ShapeFailure& shape_;
};

}  // namespace

Result<void> decode_flat(const RecordView& record, Nesting& nesting, FlatProgram& out) {
  ShapeFailure shape;
  FlatSink root(out, 0, shape);
  ASN1_TRY(decode_by_kind(record, nesting, root));
  return std::move(shape).result();
}

}  // namespace asn1::addon
