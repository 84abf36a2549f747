// The two CHOICE decoders and the series reading of struct, [7] and [8]
// contents.
#include "core/choice.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/values.hpp"

namespace asn1 {
namespace {

// Takes the TLV at the position when it carries `tag` and parses it; the
// position stays past the TLV even when parse fails.
template <typename Parse>
auto take_tagged(BerReader& reader, BerTag tag, Parse&& parse) -> decltype(parse(Tlv{})) {
  auto tlv = reader.read_tagged(tag);
  if (!tlv) return std::move(tlv).failure();
  return parse(*tlv);
}

// Reads items until one fails; the failure only ends the series, but the
// contents must then be used up. A nesting overflow is never swallowed.
template <typename T, typename ReadItem>
Result<std::vector<T>> read_series(const Tlv& tlv, Nesting& nesting, ReadItem read_item) {
  if (!tlv.constructed) return ErrorKind::MalformedData;
  BerReader reader(tlv.contents);
  std::vector<T> items;
  while (true) {
    auto item = read_item(reader);
    if (!item) break;
    items.push_back(std::move(*item));
  }
  if (nesting.exceeded() || !reader.empty()) return ErrorKind::MalformedData;
  return items;
}

// A SET holding exactly one SEQUENCE { OBJECT IDENTIFIER, character string }.
Result<SetValue> set_value(const Tlv& set) {
  if (!set.constructed) return ErrorKind::MalformedData;
  BerReader set_items(set.contents);
  auto sequence = set_items.read_tagged(universal(kTagSequence));
  if (!sequence || !sequence->constructed || !set_items.empty()) return ErrorKind::MalformedData;
  BerReader fields(sequence->contents);
  auto name = take_tagged(fields, universal(kTagOid), object_identifier_value);
  if (!name) return std::move(name).failure();
  auto value = fields.read_any();
  if (!value || !fields.empty()) return ErrorKind::MalformedData;
  const RecordView head = classify_view(value->whole);
  auto text = read_character_string(value->whole, head.tag, head.tag_class);
  if (!text) return std::move(text).failure();
  return SetValue{std::move(*name), StringValue{std::move(*text), std::string(string_kind_of(head.tag))}};
}

Result<ASN1Object> struct_value(const Tlv& sequence, Nesting& nesting) {
  auto items = read_series<ASN1Data>(sequence, nesting,
                                     [&nesting](BerReader& r) { return decode_data_choice(r, nesting); });
  if (!items) return std::move(items).failure();
  return ASN1Object{Struct{std::move(*items)}};
}

template <typename Value, typename Wrap>
Result<ASN1Data> wrap_node(Result<Value> value, Wrap wrap) {
  if (!value) return std::move(value).failure();
  return ASN1Data{wrap(std::move(*value))};
}

// The universal INTEGERs of [7], each one byte.
Result<uint8_t> read_byte(BerReader& reader) {
  auto value = take_tagged(reader, universal(kTagInteger), integer_i64_value);
  if (!value || *value < 0 || *value > 255) return ErrorKind::MalformedData;
  return static_cast<uint8_t>(*value);
}

// The alternatives [0]..[11], each parsing a TLV that carries its tag.
using TaggedParse = Result<ASN1Data> (*)(const Tlv&, Nesting&);

template <typename Node>
Result<ASN1Data> text_node(const Tlv& tlv, Nesting&) {
  return wrap_node(utf8_text_value(tlv), [](std::string s) { return Node{std::move(s)}; });
}

constexpr std::array<TaggedParse, 12> kTaggedAlternatives = {
    [](const Tlv& tlv, Nesting&) { return wrap_node(boolean_value(tlv), [](bool b) { return b; }); },
    [](const Tlv& tlv, Nesting&) { return wrap_node(integer_i64_value(tlv), [](int64_t i) { return i; }); },
    [](const Tlv& tlv, Nesting&) { return wrap_node(integer_big_value(tlv), [](BigInt b) { return b; }); },
    text_node<Text>,
    text_node<PrintableString>,
    text_node<Ia5String>,
    text_node<Utf8String>,
    [](const Tlv& tlv, Nesting& nesting) {
      return wrap_node(read_series<uint8_t>(tlv, nesting, read_byte),
                       [](Bytes b) { return OctetString{std::move(b)}; });
    },
    [](const Tlv& tlv, Nesting& nesting) {
      return wrap_node(read_series<ASN1Data>(
                           tlv, nesting, [&nesting](BerReader& r) { return decode_data_choice(r, nesting); }),
                       [](std::vector<ASN1Data> items) { return Array{std::move(items)}; });
    },
    [](const Tlv& tlv, Nesting& nesting) -> Result<ASN1Data> {
      if (!tlv.constructed) return ErrorKind::MalformedData;
      BerReader inner(tlv.contents);
      auto object = decode_object_choice(inner, nesting);
      if (!object) return std::move(object).failure();
      if (!inner.empty()) return ErrorKind::MalformedData;
      return make_object(std::move(object->value));
    },
    [](const Tlv& tlv, Nesting&) {
      return wrap_node(time_value(tlv, TimePattern::Utc), [](DateTime t) { return UtcTime{t}; });
    },
    [](const Tlv& tlv, Nesting&) {
      return wrap_node(time_value(tlv, TimePattern::GeneralizedNoFraction), [](DateTime t) {
        return GeneralizedTime{t, 0};
      });
    },
};

}  // namespace

Result<SetValue> read_set(ByteView data) {
  BerReader reader(data);
  return take_tagged(reader, universal(kTagSet), set_value);
}

Result<ASN1Object> decode_object_choice(BerReader& reader, Nesting& nesting) {
  NestingLevel level(nesting);
  if (!level.entered()) return ErrorKind::MalformedData;
  return decode_object_alternatives(reader, nesting);
}

Result<ASN1Object> decode_object_alternatives(BerReader& reader, Nesting& nesting) {
  auto oid = take_tagged(reader, universal(kTagOid), object_identifier_value);
  if (oid) return ASN1Object{std::move(*oid)};
  auto set = take_tagged(reader, universal(kTagSet), set_value);
  if (set) return ASN1Object{std::move(*set)};
  // String and Date have no encoding that decodes to them; they read nothing.
  auto bits = take_tagged(reader, universal(kTagBitString), bit_string_value);
  if (bits) return ASN1Object{std::move(*bits)};
  auto structure = take_tagged(reader, universal(kTagSequence),
                               [&nesting](const Tlv& tlv) { return struct_value(tlv, nesting); });
  if (structure) return structure;
  if (nesting.exceeded()) return ErrorKind::MalformedData;
  auto context_value = read_context(reader, nesting);
  if (context_value) return ASN1Object{std::move(*context_value)};
  return ErrorKind::MalformedData;
}

Result<ASN1Data> decode_data_choice(BerReader& reader, Nesting& nesting) {
  NestingLevel level(nesting);
  if (!level.entered()) return ErrorKind::MalformedData;

  for (uint32_t number = 0; number < kTaggedAlternatives.size(); ++number) {
    auto data = take_tagged(reader, context(number),
                            [&](const Tlv& tlv) { return kTaggedAlternatives[number](tlv, nesting); });
    if (data) return data;
    if (nesting.exceeded()) return ErrorKind::MalformedData;
  }
  // Any TLV is Unknown. The NULL and [14] NULL alternatives that follow it in
  // the CHOICE can therefore never be reached and are not tried.
  auto any = reader.read_any();
  if (!any) return ErrorKind::MalformedData;
  return ASN1Data{RawData{Bytes(any->whole.begin(), any->whole.end())}};
}

}  // namespace asn1
