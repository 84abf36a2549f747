// libFuzzer target over ASN1Decoder as JavaScript drives it: an instance is
// made by one of the ways a caller makes one (a Buffer, an ArrayBuffer, an
// array of byte numbers, Base64 or hex text, through the byte-source rules
// put to a host of our own), then its extraction steps run in an order taken
// from the input. Properties:
//  - every way of making the instance holds the same bytes, or fails as the
//    rules say for the host's answers;
//  - a step gives the same result however often and in whatever order the
//    steps run, and no step changes the record;
//  - the step matching the record's kind agrees with the one-shot decode
//    that ASN1toJS runs on the same bytes;
//  - the SEQUENCE split that intoArray walks covers its contents exactly,
//    element after element;
//  - a failing step throws GenericFailure with the failure's own text.
// Bytes sit in buffers of their exact size, so a read past them traps.
// Input: a route octet, a fault octet (a host call to fail, a large value
// to make), a count of steps, the steps, then the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "addon/flat_decode.hpp"
#include "addon/flat_tree.hpp"
#include "bridge/byte_source.hpp"
#include "bridge/decoder_steps.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/text.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace asn1;
using bridge::JsType;
using fuzz::check;

// One JavaScript value as the fake host shows it.
struct FakeValue {
  JsType type = JsType::Undefined;
  bool array = false;
  bool buffer = false;
  std::vector<FakeValue> elements;
  std::optional<uint32_t> number;  // what uint32 reading gives; none: not a number
  std::span<const uint8_t> bytes;  // a Buffer's or an ArrayBuffer's octets
  bool detached = false;
  std::string text;
};

// Answers as Node-API would for such a value, except that the question
// numbered `fail_at` fails with `fail_status`, as a host call can.
struct FakeHost {
  int fail_at = -1;
  int fail_status = status::kGenericFailure;
  int asked = 0;
  std::string_view failed;  // the question that failed
  uint32_t failed_index = 0;

  template <typename T>
  Result<T> answer(std::string_view question, T value) {
    if (asked++ != fail_at) return value;
    failed = question;
    return HostError{fail_status, ""};
  }
  Result<JsType> type_of(const FakeValue* value) { return answer("type_of", value->type); }
  Result<bool> is_array(const FakeValue* value) { return answer("is_array", value->array); }
  Result<bool> is_buffer(const FakeValue* value) { return answer("is_buffer", value->buffer); }
  Result<uint32_t> array_length(const FakeValue* value) {
    return answer("array_length", static_cast<uint32_t>(value->elements.size()));
  }
  Result<const FakeValue*> element(const FakeValue* array, uint32_t index) {
    failed_index = index;
    return answer("element", &array->elements[index]);
  }
  Result<uint32_t> uint32_of(const FakeValue* value) {
    if (!value->number) return HostError{status::kNumberExpected, ""};
    return answer("uint32_of", *value->number);
  }
  Result<std::string> text_of(const FakeValue* value) { return answer("text_of", value->text); }
  Result<std::span<const uint8_t>> buffer_bytes(const FakeValue* value) {
    return answer("buffer_bytes", value->bytes);
  }
  Result<std::span<const uint8_t>> arraybuffer_bytes(const FakeValue* value) {
    if (value->array || value->buffer || value->type != JsType::Object)
      return HostError{status::kInvalidArg, ""};
    return answer("arraybuffer_bytes",
                  octets_at(value->detached ? nullptr : value->bytes.data(), value->bytes.size()));
  }
};

// A failed host call ends the reading with the call's status, and with the
// message the rules give that question.
template <typename T>
void failed_as_asked(const FakeHost& host, const Result<T>& read) {
  check(!read && read.failure().host());
  const HostError& error = *read.failure().host();
  if (host.failed == "type_of" && !error.message.empty()) {
    // The type of an element that is no number, asked for the message only.
    check(error.status == status::kNumberExpected &&
          error.message == "Failed to convert a value of type Unknown into a byte");
    return;
  }
  check(error.status == host.fail_status);
  if (host.failed == "array_length") {
    check(error.message == "Failed to get Array length");
  } else if (host.failed == "element") {
    check(error.message == "Failed to get element with index `" + std::to_string(host.failed_index) + "`");
  } else if (host.failed == "uint32_of") {
    check(error.message == "Failed to convert a value of type Number into a byte");
  } else {
    check(error.message.empty());
  }
  const std::string name(status_name(host.fail_status));
  check(read.failure().display() == (error.message.empty() ? name : name + ", " + error.message));
  // The constructor and ASN1toJS throw it as an operation's failure; an
  // exception the host has pending stays as it is.
  const HostError thrown = thrown_error(operation_failure(read.failure()));
  if (host.fail_status == status::kPendingException)
    check(thrown.status == status::kPendingException && thrown.message == error.message);
  else
    check(thrown.status == status::kGenericFailure && thrown.message == read.failure().display());
}

// Whether the reading through `host` went as the value says: a failed call
// leaves nothing further to check.
template <typename T>
bool read_through(const FakeHost& host, const Result<T>& read) {
  if (host.failed.empty()) return true;
  failed_as_asked(host, read);
  return false;
}

std::string hex_text(std::span<const uint8_t> bytes, uint8_t case_bits) {
  static constexpr char kLower[] = "0123456789abcdef";
  static constexpr char kUpper[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char* digits = (case_bits >> (i % 8)) & 1 ? kUpper : kLower;
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// The record a caller's way of making an instance gives, checked against
// what the rules say it must hold; nothing when the way fails as it must.
std::optional<DecoderRecord> make_record(uint8_t route, uint8_t fault, std::span<const uint8_t> bytes) {
  FakeHost host;
  if (fault & 0x80) {
    host.fail_at = fault & 0x0F;
    // Seven statuses, and the exception of a throwing getter.
    const int raw = 1 + ((fault >> 4) & 7);
    host.fail_status = raw == 8 ? status::kPendingException : raw;
  }
  FakeValue value;
  const auto same_bytes = [&](std::span<const uint8_t> got) { return std::ranges::equal(got, bytes); };
  // What ASN1toJS reads from `text`.
  const auto der_of_text = [&](std::string text) {
    value.type = JsType::String;
    value.text = std::move(text);
    return bridge::view_der_source(host, &value);
  };
  switch (route % 8) {
    case 0:    // a Buffer, read in place
    case 1: {  // an ArrayBuffer, read in place
      value.type = JsType::Object;
      value.buffer = route % 8 == 0;
      value.bytes = bytes;
      auto view = bridge::view_byte_source(host, &value);
      if (!read_through(host, view)) return std::nullopt;
      check(view && view->bytes().data() == bytes.data() && view->bytes().size() == bytes.size());
      return classify(std::move(*view).take());
    }
    case 2: {  // a detached ArrayBuffer reads as empty
      value.type = JsType::Object;
      value.bytes = bytes;
      value.detached = true;
      auto view = bridge::view_byte_source(host, &value);
      if (!read_through(host, view)) return std::nullopt;
      check(view && view->bytes().empty());
      return std::nullopt;
    }
    case 3: {  // an array of numbers; one element may be out of range or not a number
      value.type = JsType::Object;
      value.array = true;
      for (uint8_t b : bytes) {
        value.elements.emplace_back().type = JsType::Number;
        value.elements.back().number = b;
      }
      const size_t bad = route >> 4;
      const bool spoil = (route & 8) && bad < bytes.size();
      if (spoil && bytes[bad] & 1) {
        value.elements[bad].number = 256u + bytes[bad];
      } else if (spoil) {
        value.elements[bad].type = static_cast<JsType>(bytes[bad] % 10 == 3 ? 4 : bytes[bad] % 10);
        value.elements[bad].number.reset();
      }
      auto view = bridge::view_byte_source(host, &value);
      if (!read_through(host, view)) return std::nullopt;
      if (!spoil) {
        check(view && same_bytes(view->bytes()));
        return classify(std::move(*view).take());
      }
      check(!view && view.failure().host());
      const HostError& error = *view.failure().host();
      if (bytes[bad] & 1) {
        check(error.status == status::kGenericFailure &&
              error.message ==
                  "The 32-bit value " + std::to_string(256u + bytes[bad]) + " does not fit in a byte");
      } else {
        check(error.status == status::kNumberExpected &&
              error.message.starts_with("Failed to convert a value of type ") &&
              error.message.ends_with(" into a byte"));
      }
      return std::nullopt;
    }
    case 4: {  // fromBase64, and ASN1toJS given the same text
      const std::string text = base64_encode(bytes);
      auto record = bridge::decoder_from_base64(text);
      check(record && same_bytes(record->data));
      auto der = der_of_text(text);
      if (!read_through(host, der)) return std::nullopt;
      check(der && same_bytes(der->bytes()));
      return std::move(*record);
    }
    case 5: {  // fromHex; ASN1toJS reads the same text as Base64 first
      const std::string text = hex_text(bytes, route);
      auto record = bridge::decoder_from_hex(text);
      check(record && same_bytes(record->data));
      auto der = der_of_text(text);
      if (!read_through(host, der)) return std::nullopt;
      auto base64 = base64_decode(text);
      check(der && std::ranges::equal(der->bytes(), base64 ? *base64 : record->data));
      return std::move(*record);
    }
    case 6: {  // the bytes as text, for both text rules and ASN1toJS
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      auto base64 = bridge::decoder_from_base64(text);
      auto hex = bridge::decoder_from_hex(text);
      auto der = der_of_text(std::string(text));
      if (!read_through(host, der)) return std::nullopt;
      if (base64) {
        check(der && std::ranges::equal(der->bytes(), base64->data));
      } else if (hex && text.size() % 2 == 0) {
        check(der && std::ranges::equal(der->bytes(), hex->data));
      } else {
        check(!der && der.failure().is_kind(ErrorKind::UnknownStringFormat));
      }
      check(base64 || base64.failure().is_kind(ErrorKind::UnknownStringFormat));
      check(hex || hex.failure().is_kind(ErrorKind::UnknownStringFormat));
      if (base64) return std::move(*base64);
      if (hex) return std::move(*hex);
      return std::nullopt;
    }
    default: {  // null is a DER NULL; a value of another type is no byte source
      value.type = static_cast<JsType>(bytes.empty() ? 1 : bytes[0] % 10);
      auto der = bridge::view_der_source(host, &value);
      if (!read_through(host, der)) return std::nullopt;
      if (value.type == JsType::Null) {
        check(der && std::ranges::equal(der->bytes(), Bytes{0x05, 0x00}));
        return classify(std::move(*der).take());
      }
      if (value.type == JsType::String) return std::nullopt;
      if (value.type == JsType::Object) {  // neither an array nor a Buffer: an ArrayBuffer here
        check(der && der->bytes().empty());
        return std::nullopt;
      }
      check(!der && der.failure().host() && der.failure().host()->status == status::kInvalidArg);
      return std::nullopt;
    }
  }
}

// A step's outcome as octets, to compare outcomes of any type. A failure is
// shown as its method throws it, which is GenericFailure with the failure's
// own text, whatever the failure was.
std::string failed(const Failure& failure) {
  const HostError thrown = thrown_error(operation_failure(failure));
  check(thrown.status == status::kGenericFailure && thrown.message == failure.display());
  return "failure " + thrown.display();
}

std::string flattened(const ASN1Data& node) {
  addon::FlatProgram program;
  auto added = program.add(node);
  if (!added) return failed(added.failure());
  const auto octets = program.finish();
  return std::string(octets.begin(), octets.end());
}

template <typename T, typename Show>
std::string outcome(const Result<T>& result, Show show) {
  return result ? show(result.value()) : failed(result.failure());
}

// The steps in the order of the methods, each outcome shown as octets.
constexpr size_t kSteps = 10;

// What an array step writes, shown as octets.
template <auto Walk>
std::string array_outcome(const RecordView& record) {
  addon::FlatProgram program;
  auto array = Walk(record, program);
  if (!array) return failed(array.failure());
  const auto octets = program.finish();
  return std::string(octets.begin(), octets.end());
}

std::string run_step(size_t step, const RecordView& record) {
  switch (step) {
    case 0:
      return array_outcome<bridge::into_array>(record);
    case 1:
      return outcome(bridge::into_big_int(record), [](const BigInt& v) { return v.to_decimal(); });
    case 2:
      return outcome(bridge::into_bit_string(record), flattened);
    case 3:
      return outcome(bridge::into_bool(record), [](bool v) { return std::string(v ? "true" : "false"); });
    case 4:
      return outcome(bridge::into_octets(record),
                     [](const Bytes& v) { return std::string(v.begin(), v.end()); });
    case 5:
      return outcome(bridge::into_context_tag(record), flattened);
    case 6:
      return outcome(bridge::into_date(record), [](const DateTime& v) {
        return std::to_string(v.seconds) + "." + std::to_string(v.nanos);
      });
    case 7:
      return outcome(bridge::into_integer(record), [](int64_t v) { return std::to_string(v); });
    case 8:
      return outcome(bridge::into_oid(record), flattened);
    default:
      return outcome(bridge::into_string(record), [](const std::string& v) { return v; });
  }
}

// The text of a decoded string node of any string alternative.
const std::string* text_of(const ASN1Data& node) {
  if (auto* t = std::get_if<Text>(&node.value)) return &t->value;
  if (auto* t = std::get_if<PrintableString>(&node.value)) return &t->value;
  if (auto* t = std::get_if<Ia5String>(&node.value)) return &t->value;
  if (auto* t = std::get_if<Utf8String>(&node.value)) return &t->value;
  return nullptr;
}

const ASN1Object* object_of(const ASN1Data& node) {
  auto* object = std::get_if<ObjectNode>(&node.value);
  return object ? object->object.get() : nullptr;
}

// The step matching the record's kind against what ASN1toJS decodes.
void agrees_with_one_shot(const DecoderRecord& record) {
  const RecordView view = view_of(record);
  addon::FlatProgram direct(record.data.size());
  Nesting nesting;
  auto decoded_flat = addon::decode_flat(view, nesting, direct);
  // ASN1toJS fails where the tree does not decode or has no JavaScript shape.
  auto tree = decode_record(view);
  addon::FlatProgram through_tree(record.data.size());
  check(decoded_flat.ok() == (tree && through_tree.add(*tree).ok()));
  if (record.kind == ValueKind::Sequence) {
    // ASN1toJS decodes a SEQUENCE into the very array intoArray makes. When
    // the tree does not decode, intoArray fails too, maybe sooner: it stops
    // at the first element it cannot convert, where ASN1toJS decodes the
    // whole tree first.
    const std::string array = run_step(0, view);
    // The element walk alone gives what intoArray gives by its one-pass way.
    check(array_outcome<bridge::walk_array>(view) == array);
    if (decoded_flat) {
      const auto octets = direct.finish();
      check(array == std::string(octets.begin(), octets.end()));
    } else if (tree) {
      check(array == failed(decoded_flat.failure()));
    } else {
      check(array.starts_with("failure "));
    }
  }
  if (!decoded_flat) return;
  const ASN1Data& node = *tree;
  switch (record.kind) {
    case ValueKind::Bool:
      check(bridge::into_bool(view).value() == std::get<bool>(node.value));
      break;
    case ValueKind::Integer: {
      auto small = bridge::into_integer(view);
      auto big = bridge::into_big_int(view);
      check(big.ok());
      if (small) {
        check(std::get<int64_t>(node.value) == *small && *big == BigInt::from_i64(*small));
      } else {
        int64_t fits = 0;
        check(std::get<BigInt>(node.value) == *big && !big->to_i64(fits));
      }
      break;
    }
    case ValueKind::String:
    case ValueKind::OtherString: {
      auto text = bridge::into_string(view);
      check(text && text_of(node) && *text == *text_of(node));
      break;
    }
    case ValueKind::OctetString:
      check(bridge::into_octets(view).value() == std::get<OctetString>(node.value).value);
      break;
    case ValueKind::Time: {
      auto date = bridge::into_date(view);
      const auto* utc = std::get_if<UtcTime>(&node.value);
      check(date && *date == (utc ? utc->value : std::get<GeneralizedTime>(node.value).value));
      break;
    }
    case ValueKind::Object: {
      const ASN1Object* object = object_of(node);
      if (!object || record.tag_class != TagClass::Universal) break;
      if (record.tag == 6 && object->index() == ObjectIndex::Oid) {
        check(run_step(8, view) == flattened(node));
      } else if (record.tag == 3 && object->index() == ObjectIndex::BitString) {
        BitStringValue bits = std::get<BitStringValue>(object->value);
        bits.unused_bits = bits.unused_bits.value_or(0);
        check(run_step(2, view) == flattened(make_object(std::move(bits))));
      }
      break;
    }
    default:
      break;
  }
}

// The split that intoArray walks: whole TLVs, one after another, that fill
// the SEQUENCE's contents exactly.
void split_covers_contents(const DecoderRecord& record) {
  auto split = split_sequence(record.data);
  if (!split) return;
  check(split->count == split->items.size() && split->position == 0);
  if (split->items.empty()) return;
  auto contents = sequence_contents(record.data);
  check(contents && contents->count == split->count);
  const uint8_t* at = contents->contents.data();
  for (const ByteView item : split->items) {
    check(item.data() == at && !item.empty());
    auto tlv = parse_tlv(item);
    check(tlv && tlv->whole.size() == item.size());
    at += item.size();
  }
  check(at == contents->contents.data() + contents->contents.size());
  const uint8_t* end = record.data.data() + record.data.size();
  check(at <= end);
}

// A value whose contents are the rest of the input repeated past 4 KiB, the
// size from which decoded byte values are made apart from the program.
std::vector<uint8_t> large_value(std::span<const uint8_t> bytes) {
  constexpr size_t kLength = 4100;
  std::vector<uint8_t> out = {bytes[0], 0x82, kLength >> 8, kLength & 0xFF};
  for (size_t i = 0; i < kLength; ++i)
    out.push_back(bytes.size() > 1 ? bytes[1 + i % (bytes.size() - 1)] : 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t route = data[0];
  const uint8_t fault = data[1];
  const size_t count = std::min<size_t>(data[2] % 32, size - 3);
  const std::span<const uint8_t> steps(data + 3, count);
  // The bytes in an allocation of their own size, so that a read past them traps.
  std::vector<uint8_t> bytes(data + 3 + count, data + size);
  if ((fault & 0x40) && !bytes.empty()) bytes = large_value(bytes);
  std::optional<DecoderRecord> made = make_record(route, fault, bytes);
  if (!made) return 0;
  const DecoderRecord record = std::move(*made);
  const DecoderRecord before = record;

  std::optional<std::string> seen[kSteps];
  for (uint8_t choice : steps) {
    const size_t step = choice % kSteps;
    std::string result = run_step(step, view_of(record));
    if (seen[step]) check(*seen[step] == result);
    seen[step] = std::move(result);
  }
  check(record.data == before.data && record.tag == before.tag && record.tag_class == before.tag_class &&
        record.constructed == before.constructed && record.kind == before.kind);
  agrees_with_one_shot(record);
  split_covers_contents(record);
  return 0;
}
