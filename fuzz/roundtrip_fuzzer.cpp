// Structure-aware libFuzzer target over the DER writer and the decoder: the
// input draws a value-model tree, which is written as the value program of
// the JavaScript value it stands for and encoded as users' values are, and
// the encoding is decoded again. Two rules must hold:
//  - whatever the writer puts out, its own decoder reads without failure;
//  - the tree comes back as `comes_back` below describes: exactly, except
//    for the normalisations that DER and the decoder's shapes fix (integers
//    that fit 64 bits read as Integer, registered OIDs read by name, times
//    cut to what their text carries, descriptive strings, dates and structs
//    read as plain values, context tags above 30 read as 31, an absent value
//    reads as NULL).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bridge/tree_program.hpp"
#include "core/ber_reader.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/local_time.hpp"
#include "core/oid.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace asn1;
using fuzz::ByteSource;
using fuzz::check;

// Trees a little deeper than the nesting limit, so both sides of it are met.
constexpr size_t kMaxTreeDepth = kMaxDepth + 8;

// JavaScript dates span +-8.64e15 ms; around the UTCTime window and the
// four-digit-year edges the writer changes its mind, so draws favour them.
DateTime draw_time(ByteSource& in) {
  static constexpr std::array<int64_t, 6> kEdges = {0,
                                                    -631152000 /* 1950 */,
                                                    2524608000 /* 2050 */,
                                                    -62167219200 /* year 0 */,
                                                    253402300800 /* year 10000 */,
                                                    951782400 /* 2000-02-29 */};
  int64_t seconds = 0;
  if (in.flag()) {
    seconds = kEdges[static_cast<size_t>(in.in_range(0, kEdges.size() - 1))] + in.in_range(-200000, 200000);
  } else {
    seconds = in.in_range(-8'640'000'000'000, 8'640'000'000'000);
  }
  uint32_t nanos = static_cast<uint32_t>(in.in_range(0, 999)) * 1'000'000u;
  if (in.flag()) nanos += static_cast<uint32_t>(in.in_range(0, 999'999));
  return {seconds, nanos};
}

// Valid UTF-8 only: every text that reaches the writer came from a JS string.
std::string draw_text(ByteSource& in) {
  std::string out;
  const int64_t count = in.in_range(0, 24);
  for (int64_t i = 0; i < count; ++i) {
    uint32_t cp = 0;
    switch (in.byte() % 4) {
      case 0:
        cp = static_cast<uint32_t>(in.in_range(0x20, 0x7E));
        break;
      case 1:
        cp = static_cast<uint32_t>(in.in_range(0, 0x7F));
        break;
      case 2:
        cp = static_cast<uint32_t>(in.in_range(0x80, 0xFFFF));
        break;
      default:
        cp = static_cast<uint32_t>(in.in_range(0x10000, 0x10FFFF));
        break;
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Dotted text (sometimes with the "+" or leading zeros the parser accepts,
// sometimes not writable at all) or a registered name.
// Characters of the PrintableString set, which a "printable" string must keep to.
std::string draw_printable(ByteSource& in) {
  static constexpr std::string_view kSet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?";
  std::string out;
  const int64_t count = in.in_range(0, 24);
  for (int64_t i = 0; i < count; ++i) out += kSet[in.byte() % kSet.size()];
  return out;
}

std::string draw_oid(ByteSource& in) {
  static constexpr std::array<const char*, 6> kTexts = {
      "commonName", "countryName", "2.5.4.3", "1.2.840.113549.1.1.11", "0.40", "notAName"};
  if (in.byte() % 4 == 0) return kTexts[static_cast<size_t>(in.in_range(0, kTexts.size() - 1))];
  Arcs arcs;
  arcs.push_back(static_cast<uint32_t>(in.in_range(0, 3)));
  arcs.push_back(static_cast<uint32_t>(in.flag() ? in.in_range(0, 45) : in.in_range(0, UINT32_MAX)));
  const int64_t more = in.in_range(0, 6);
  for (int64_t i = 0; i < more; ++i)
    arcs.push_back(static_cast<uint32_t>(in.flag() ? in.in_range(0, 200) : in.in_range(0, UINT32_MAX)));
  std::string text = print_dotted(arcs);
  if (in.byte() == 0) text = "+" + text;
  if (in.byte() == 0) text = "0" + text;
  return text;
}

std::string draw_string_kind(ByteSource& in) {
  static constexpr std::array<const char*, 4> kKinds = {"printable", "utf8", "ia5", "bmp"};
  return kKinds[in.byte() % kKinds.size()];
}

// A well-formed primitive TLV of a universal tag the decoder keeps as Unknown.
RawData draw_raw(ByteSource& in) {
  static constexpr std::array<uint8_t, 10> kTags = {0x00, 0x07, 0x08, 0x09, 0x0A,
                                                    0x0B, 0x0D, 0x0E, 0x0F, 0x1D};
  Bytes contents = in.bytes(200);
  Bytes tlv = {kTags[in.byte() % kTags.size()]};
  if (contents.size() < 0x80) {
    tlv.push_back(static_cast<uint8_t>(contents.size()));
  } else {
    tlv.push_back(0x81);
    tlv.push_back(static_cast<uint8_t>(contents.size()));
  }
  tlv.insert(tlv.end(), contents.begin(), contents.end());
  return RawData{std::move(tlv)};
}

ASN1Data draw(ByteSource& in, size_t depth);

std::vector<ASN1Data> draw_items(ByteSource& in, size_t depth) {
  std::vector<ASN1Data> items;
  const int64_t count = in.in_range(0, 4);
  for (int64_t i = 0; i < count && depth < kMaxTreeDepth; ++i) items.push_back(draw(in, depth + 1));
  return items;
}

ASN1Data draw(ByteSource& in, size_t depth) {
  switch (in.byte() % 22) {
    case 0:
      return ASN1Data{in.flag()};
    case 1: {
      // Sign-extended from a few octets, so small values are common.
      const int64_t octets = in.in_range(1, 8);
      const uint64_t raw = in.bits(static_cast<size_t>(octets));
      const int shift = static_cast<int>(64 - 8 * octets);
      return ASN1Data{static_cast<int64_t>(raw << shift) >> shift};
    }
    case 2:
      return ASN1Data{BigInt::from_twos_complement(in.bytes(40))};
    case 3:
      return ASN1Data{PrintableString{in.flag() ? draw_printable(in) : draw_text(in)}};
    case 4:
      return ASN1Data{Ia5String{draw_text(in)}};
    case 5:
      return ASN1Data{Utf8String{draw_text(in)}};
    case 6: {
      // Now and then long enough for two- and three-octet lengths.
      if (in.byte() % 8 == 0)
        return ASN1Data{OctetString{Bytes(static_cast<size_t>(in.in_range(0, 70000)), in.byte())}};
      return ASN1Data{OctetString{in.bytes(300)}};
    }
    case 7:
      return ASN1Data{Array{draw_items(in, depth)}};
    case 8:
      return ASN1Data{UtcTime{draw_time(in)}};
    case 9:
      return ASN1Data{GeneralizedTime{draw_time(in), static_cast<int32_t>(in.in_range(-50400, 50400))}};
    case 10:
      return ASN1Data{Null{}};
    case 11:
      return ASN1Data{Undefined{}};
    case 12:
      return ASN1Data{draw_raw(in)};
    case 13:
      return ASN1Data{Text{draw_text(in)}};
    case 14:
      return make_object(OidValue{draw_oid(in)});
    case 15: {
      OidValue name{draw_oid(in)};
      return make_object(SetValue{std::move(name), StringValue{draw_text(in), draw_string_kind(in)}});
    }
    case 16:
      return make_object(StringValue{draw_text(in), draw_string_kind(in)});
    case 17: {
      static constexpr std::array<const char*, 3> kDateKinds = {"utc", "general", "default"};
      DateValue date;
      if (const uint8_t k = in.byte() % 4; k < 3) date.kind = kDateKinds[k];
      date.date = draw_time(in);
      date.offset = static_cast<int32_t>(in.in_range(-50400, 50400));
      return make_object(std::move(date));
    }
    case 18: {
      BitStringValue bits{in.bytes(20), std::nullopt};
      if (in.flag()) bits.unused_bits = in.byte();
      return make_object(std::move(bits));
    }
    case 19:
      return make_object(Struct{draw_items(in, depth)});
    default: {
      const bool is_explicit = in.byte() % 3 != 0;
      const uint32_t tag =
          in.flag() ? static_cast<uint32_t>(in.in_range(0, 30)) : static_cast<uint32_t>(in.bits(4));
      // Raw octets stand for the contents an implicit tag was decoded with.
      auto inner =
          std::make_unique<ASN1Data>(depth >= kMaxTreeDepth               ? ASN1Data{Null{}}
                                     : !is_explicit && in.byte() % 4 == 0 ? ASN1Data{RawData{in.bytes(200)}}
                                                                          : draw(in, depth + 1));
      return make_object(ContextValue{is_explicit ? "explicit" : "implicit", std::move(inner), tag});
    }
  }
}

bool same_time(const DateTime& got, const DateTime& sent, bool whole_seconds) {
  const int64_t millis = to_unix_millis(sent);
  const int64_t kept = whole_seconds ? millis - ((millis % 1000) + 1000) % 1000 : millis;
  return to_unix_millis(got) == kept && got.nanos % 1'000'000 == 0;
}

bool same_oid(const OidValue& got, const OidValue& sent) {
  auto sent_arcs = oid_arcs_for_encoding(sent.oid);
  // The decoder spells the OID as the writer's arcs do: registered name or plain dotted.
  auto canonical = oid_text_from_arcs(*sent_arcs);
  return canonical && got.oid == *canonical;
}

bool comes_back(const ASN1Data& sent, const ASN1Data& got);

// Items that write nothing (Undefined) leave no element behind.
bool same_items(const std::vector<ASN1Data>& sent, const ASN1Data& got) {
  auto* array = std::get_if<Array>(&got.value);
  if (!array) return false;
  size_t at = 0;
  for (const auto& item : sent) {
    if (item.index() == DataIndex::Undefined) continue;
    if (at == array->items.size() || !comes_back(item, array->items[at++])) return false;
  }
  return at == array->items.size();
}

template <typename Node>
bool same_text(const std::string& sent, const ASN1Data& got) {
  auto* node = std::get_if<Node>(&got.value);
  return node && node->value == sent;
}

bool same_string(const StringValue& sent, const ASN1Data& got) {
  if (sent.kind == "printable") return same_text<PrintableString>(sent.value, got);
  if (sent.kind == "utf8") return same_text<Utf8String>(sent.value, got);
  return same_text<Ia5String>(sent.value, got);
}

// The implicit form keeps the inner value's contents under its own tag;
// raw inner octets are those contents.
bool same_implicit(const ContextValue& sent, const ContextValue& got) {
  auto* raw = std::get_if<RawData>(&got.value->value);
  if (!raw) return false;
  if (auto* contents = std::get_if<RawData>(&sent.value->value)) return raw->value == contents->value;
  auto inner = bridge::encode_tree(*sent.value);
  if (!inner) return false;
  auto tlv = parse_tlv(*inner);
  return tlv && std::equal(raw->value.begin(), raw->value.end(), tlv->contents.begin(), tlv->contents.end());
}

bool same_object(const ASN1Object& sent, const ASN1Data& got) {
  const auto* node = std::get_if<ObjectNode>(&got.value);
  const ASN1Object* object = node ? node->object.get() : nullptr;
  return std::visit(
      [&](const auto& value) -> bool {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StringValue>) {
          return same_string(value, got);
        } else if constexpr (std::is_same_v<T, DateValue>) {
          if (auto* utc = std::get_if<UtcTime>(&got.value))
            return *value.kind != "general" && same_time(utc->value, value.date, true);
          auto* general = std::get_if<GeneralizedTime>(&got.value);
          return general && *value.kind != "utc" && general->offset == 0 &&
                 same_time(general->value, value.date, false);
        } else if constexpr (std::is_same_v<T, Struct>) {
          return same_items(value.items, got);
        } else {
          if (!object) return false;
          auto* back = std::get_if<T>(&object->value);
          if (!back) return false;
          if constexpr (std::is_same_v<T, OidValue>) {
            return same_oid(*back, value);
          } else if constexpr (std::is_same_v<T, SetValue>) {
            return same_oid(back->name, value.name) && back->value.value == value.value.value &&
                   back->value.kind == value.value.kind;
          } else if constexpr (std::is_same_v<T, BitStringValue>) {
            return back->bits == value.bits && back->unused_bits == value.unused_bits.value_or(0);
          } else {
            static_assert(std::is_same_v<T, ContextValue>);
            if (back->tag != std::min<uint32_t>(value.tag, 31) || back->kind != value.kind) return false;
            if (value.kind == "implicit") return same_implicit(value, *back);
            return comes_back(*value.value, *back->value);
          }
        }
      },
      sent.value);
}

bool comes_back(const ASN1Data& sent, const ASN1Data& got) {
  return std::visit(
      [&](const auto& value) -> bool {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int64_t>) {
          auto* back = std::get_if<T>(&got.value);
          return back && *back == value;
        } else if constexpr (std::is_same_v<T, BigInt>) {
          int64_t small = 0;
          if (value.to_i64(small)) return comes_back(ASN1Data{small}, got);
          auto* back = std::get_if<BigInt>(&got.value);
          return back && *back == value;
        } else if constexpr (std::is_same_v<T, PrintableString> || std::is_same_v<T, Ia5String> ||
                             std::is_same_v<T, Utf8String>) {
          return same_text<T>(value.value, got);
        } else if constexpr (std::is_same_v<T, OctetString> || std::is_same_v<T, RawData>) {
          auto* back = std::get_if<T>(&got.value);
          return back && back->value == value.value;
        } else if constexpr (std::is_same_v<T, Array>) {
          return same_items(value.items, got);
        } else if constexpr (std::is_same_v<T, ObjectNode>) {
          return same_object(*value.object, got);
        } else if constexpr (std::is_same_v<T, UtcTime>) {
          auto* back = std::get_if<UtcTime>(&got.value);
          return back && same_time(back->value, value.value, true);
        } else if constexpr (std::is_same_v<T, GeneralizedTime>) {
          auto* back = std::get_if<GeneralizedTime>(&got.value);
          return back && back->offset == 0 && same_time(back->value, value.value, false);
        } else {
          // Null, and Undefined where it stands alone: nothing written reads as NULL.
          static_assert(std::is_same_v<T, Null> || std::is_same_v<T, Undefined> || std::is_same_v<T, Text>);
          return got.index() == DataIndex::Null;
        }
      },
      sent.value);
}

}  // namespace

// Local time is UTC, so that a date of another kind than "utc" or "general"
// takes its type from its UTC year.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_local_offset_source([](void*, int64_t) -> std::optional<int32_t> { return 0; }, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  ByteSource in({bytes, size});
  const ASN1Data tree = draw(in, 0);
  auto der = bridge::encode_tree(tree);
  if (!der) return 0;  // Trees the writer refuses are the writer tests' business.
  // One whole TLV, or nothing for a lone Undefined.
  const Bytes& written = *der;
  if (!written.empty()) {
    auto tlv = parse_tlv(written);
    check(tlv && tlv->whole.size() == written.size());
  }
  auto decoded = decode(classify(written));
  check(decoded.ok());
  check(comes_back(tree, *decoded));
  return 0;
}
