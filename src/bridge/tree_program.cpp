/*
 * Turns a value-model tree into the bytes of a value program and, on request, runs that program
 * through the encoder to get DER. One recursive walk does the writing: node() checks the depth and
 * dispatches on the node's type to a put() overload, and containers come back to node() one level
 * deeper. Every step appends to the same writer, so the order of calls is the order of the
 * program. A false return unwinds the walk at once, leaving a Fail operation as the last thing
 * written.
 */
#include "bridge/tree_program.hpp"

#include <string>

#include "bridge/program_writer.hpp"
#include "bridge/value_program.hpp"
#include "core/limits.hpp"

namespace asn1::bridge {
namespace {

// Writes each node in program order, first member first, as the reader does.
class TreeProgram {
 public:
  // False once a failure is written: the reader stops there.
  bool node(const ASN1Data& data, size_t depth) {
    // The root is at depth 0, and depth grows by one per Array, Struct or Context, as the reader
    // counts it.
    if (depth > kMaxDepth) return fail_reason(FailReason::TooDeep);
    return std::visit([&](const auto& value) { return put(value, depth); }, data.value);
  }

  ProgramWriter out;

 private:
  bool fail_reason(FailReason reason) {
    out.op(ValueOp::Fail).u8(static_cast<uint8_t>(reason));
    return false;
  }
  bool fail(ErrorKind kind) {
    fail_reason(FailReason::Kind);
    out.u8(static_cast<uint8_t>(kind));
    return false;
  }
  bool simple(ValueOp op) {
    out.op(op);
    return true;
  }
  bool string_object(std::string_view kind, std::string_view text) {
    out.op(ValueOp::StringObject).text(kind).text(text);
    return true;
  }
  bool date_object(std::string_view kind, const DateTime& time) {
    out.op(ValueOp::DateObject).text(kind).f64(static_cast<double>(to_unix_millis(time)));
    return true;
  }
  bool oid(const OidValue& oid) {
    out.op(ValueOp::Oid).text(oid.oid);
    return true;
  }
  bool items(ValueOp op, const std::vector<ASN1Data>& items, size_t depth) {
    out.op(op);
    // A failed item leaves the container without its End. The reader stops at the Fail, so it
    // never looks for one.
    for (const auto& item : items)
      if (!node(item, depth + 1)) return false;
    out.op(ValueOp::End);
    return true;
  }

  bool put(bool value, size_t) { return simple(value ? ValueOp::True : ValueOp::False); }
  // Int64 carries all 64 bits, where a Number's double would round 9007199254740993 to
  // 9007199254740992.
  bool put(int64_t value, size_t) {
    out.op(ValueOp::Int64).i64(value);
    return true;
  }
  bool put(const BigInt& value, size_t) {
    int64_t small = 0;
    if (value.to_i64(small)) return put(small, 0);
    std::string hex;
    // Most significant word first, 16 digits each with leading zeros kept, so the length is even
    // as the format requires. For 2^64 this gives 0000000000000001 followed by 0000000000000000.
    for (auto word = value.words().rbegin(); word != value.words().rend(); ++word) {
      static constexpr char kDigits[] = "0123456789abcdef";
      for (int shift = 60; shift >= 0; shift -= 4) hex += kDigits[(*word >> shift) & 15];
    }
    out.op(ValueOp::BigInt).u8(value.is_negative() ? 1 : 0).text(hex);
    return true;
  }
  bool put(const Text&, size_t) { return fail(ErrorKind::InvalidSimpleTypesOnly); }
  bool put(const PrintableString& s, size_t) { return string_object("printable", s.value); }
  bool put(const Ia5String& s, size_t) { return string_object("ia5", s.value); }
  bool put(const Utf8String& s, size_t) { return string_object("utf8", s.value); }
  bool put(const OctetString& s, size_t) {
    out.op(ValueOp::Bytes).octets(s.value);
    return true;
  }
  bool put(const Array& array, size_t depth) { return items(ValueOp::Array, array.items, depth); }
  // The wrapper writes no operation of its own, so its object keeps the same depth.
  bool put(const ObjectNode& node, size_t depth) {
    if (!node.object) return fail(ErrorKind::UnknownObject);
    return std::visit([&](const auto& value) { return put(value, depth); }, node.object->value);
  }
  bool put(const UtcTime& t, size_t) { return date_object("utc", t.value); }
  bool put(const GeneralizedTime& t, size_t) { return date_object("general", t.value); }
  bool put(const RawData&, size_t) { return fail(ErrorKind::InvalidSimpleTypesOnly); }
  bool put(const Null&, size_t) { return simple(ValueOp::Null); }
  bool put(const Undefined&, size_t) { return simple(ValueOp::Undefined); }

  bool put(const OidValue& value, size_t) { return oid(value); }
  // The reader takes exactly one identifier and one string after Set, so no End follows.
  bool put(const SetValue& set, size_t) {
    out.op(ValueOp::Set);
    oid(set.name);
    return string_object(set.value.kind, set.value.value);
  }
  bool put(const StringValue& string, size_t) { return string_object(string.kind, string.value); }
  bool put(const DateValue& date, size_t) {
    if (!date.kind) return fail(ErrorKind::UnknownDateFormat);
    return date_object(*date.kind, date.date);
  }
  bool put(const BitStringValue& bits, size_t) {
    out.op(ValueOp::BitString).u8(bits.unused_bits.value_or(0)).octets(bits.bits);
    return true;
  }
  bool put(const Struct& s, size_t depth) { return items(ValueOp::Struct, s.items, depth); }
  bool put(const ContextValue& context, size_t depth) {
    const bool is_explicit = context.kind == "explicit";
    if (!is_explicit && context.kind != "implicit") return fail(ErrorKind::InvalidContextNonSequence);
    out.op(ValueOp::Context).u8(is_explicit ? 1 : 0).u32(context.tag);
    // A Context must be followed by one node. Undefined fills that place and adds no octets:
    // explicit tag 0 gives a0 00, while an implicit tag around nothing is refused by the writer.
    if (!context.value) return simple(ValueOp::Undefined);
    // The contents of an implicit tag, as decoding hands them out, are bytes.
    if (const auto* raw = std::get_if<RawData>(&context.value->value); raw && !is_explicit) {
      out.op(ValueOp::Bytes).octets(raw->value);
      return true;
    }
    return node(*context.value, depth + 1);
  }
};

}  // namespace

Bytes program_of_tree(const ASN1Data& tree) {
  TreeProgram program;
  // The result can be dropped because a failure is already recorded in the program.
  program.node(tree, 0);
  const auto bytes = program.out.bytes();
  return Bytes(bytes.begin(), bytes.end());
}

Result<Bytes> encode_tree(const ASN1Data& tree) {
  const Bytes program = program_of_tree(tree);
  ASN1_TRY_ASSIGN(WrittenValue written, encode_value_program(program, {}));
  // A refusal arrives inside a successful result with empty DER, so without this test it would
  // pass for a lone Undefined.
  if (written.refusal) return *written.refusal;
  // The DER is a view into state the thread reuses for its next program, hence the copy.
  return Bytes(written.der.begin(), written.der.end());
}

}  // namespace asn1::bridge
