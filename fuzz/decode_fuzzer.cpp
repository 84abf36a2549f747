// libFuzzer target over the decoding engine: the TLV reader, classification,
// dispatch, both CHOICE decoders, the context reader, the SEQUENCE split and
// the iterator record, every content routine, on the same input; and the
// decoding straight into the flat program against the tree flattened.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "addon/flat_decode.hpp"
#include "addon/flat_tree.hpp"
#include "core/choice.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/text.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using asn1::fuzz::check;

using asn1::ByteView;

// Every TLV the reader hands out lies inside what was left, starts there,
// and holds its contents; the reader moves past exactly that TLV.
void walk_tlvs(ByteView data) {
  asn1::BerReader reader(data);
  while (!reader.empty()) {
    const ByteView before = reader.rest();
    auto tlv = reader.read_any();
    if (!tlv) {
      check(reader.rest().data() == before.data() && reader.rest().size() == before.size());
      return;
    }
    check(tlv->whole.data() == before.data() && !tlv->whole.empty() && tlv->whole.size() <= before.size());
    check(tlv->contents.data() >= tlv->whole.data() &&
          tlv->contents.data() + tlv->contents.size() <= tlv->whole.data() + tlv->whole.size());
    check(!tlv->indefinite || tlv->constructed);
    check(reader.rest().size() == before.size() - tlv->whole.size());
    auto again = asn1::parse_tlv(tlv->whole);
    check(again && again->whole.size() == tlv->whole.size() && again->header_size() == tlv->header_size());
  }
}

// Decodes each element and checks the iterator's own bookkeeping.
void walk_sequence(ByteView data) {
  auto split = asn1::split_sequence(data);
  if (!split) return;
  while (true) {
    auto element = asn1::next_element(*split);
    if (element && !element->has_value()) break;
    check(split->position <= split->count);
  }
}

void run_contexts(ByteView data) {
  asn1::BerReader reader(data);
  asn1::Nesting nesting;
  while (asn1::read_context(reader, nesting).ok()) {
  }
}

void run_choices(ByteView data) {
  asn1::BerReader objects(data);
  asn1::Nesting object_nesting;
  while (asn1::decode_object_choice(objects, object_nesting).ok()) {
  }
  asn1::BerReader elements(data);
  asn1::Nesting element_nesting;
  while (asn1::decode_data_choice(elements, element_nesting).ok()) {
  }
}

void run_content_routines(ByteView data, const asn1::RecordView& record) {
  (void)asn1::read_boolean(data);
  (void)asn1::read_integer_i64(data);
  (void)asn1::read_integer_big(data);
  (void)asn1::read_character_string(data, record.tag, record.tag_class);
  (void)asn1::read_octet_string(data);
  (void)asn1::read_bit_string(data);
  (void)asn1::read_object_identifier(data);
  (void)asn1::read_time(data);
  (void)asn1::read_any(data);
  (void)asn1::read_context(data);
}

// The text rules see the same bytes as text; a Base64 round trip must hold.
void run_text_rules(ByteView data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (auto bytes = asn1::base64_decode(text)) {
    auto again = asn1::base64_decode(asn1::base64_encode(*bytes));
    check(again && *again == *bytes);
  }
  (void)asn1::hex_decode(text);
  if (asn1::is_valid_utf8(data)) (void)asn1::natural_string_type(text);
  (void)asn1::utf16be_to_utf8(data);
  (void)asn1::ucs4be_to_utf8(data);
}

// Both ways to the flat program write the same octets or fail alike.
void check_same(asn1::Result<void> direct, asn1::addon::FlatProgram& direct_program,
                asn1::Result<void> through_tree, asn1::addon::FlatProgram& tree_program) {
  check(direct.ok() == through_tree.ok());
  if (!direct) {
    check(direct.failure().display() == through_tree.failure().display());
    return;
  }
  check(std::ranges::equal(direct_program.finish(), tree_program.finish()));
  const auto direct_made = direct_program.made(), tree_made = tree_program.made();
  check(direct_made.size() == tree_made.size());
  for (size_t i = 0; i < direct_made.size(); ++i) {
    check(direct_made[i].array_buffer == tree_made[i].array_buffer);
    check(std::ranges::equal(direct_made[i].octets, tree_made[i].octets));
  }
}

// A record as ASN1toJS converts it: decoded straight into the program, or
// decoded as a tree and flattened.
void compare_flat_record(ByteView data, const asn1::RecordView& record) {
  asn1::addon::FlatProgram tree_program(data.size());
  auto tree = asn1::decode_record(record);
  asn1::Result<void> flattened = tree ? tree_program.add(*tree) : asn1::Result<void>(tree.failure());
  asn1::addon::FlatProgram direct_program(data.size());
  asn1::Nesting nesting;
  check_same(asn1::addon::decode_flat(record, nesting, direct_program), direct_program, std::move(flattened),
             tree_program);
}

// The elements of a SEQUENCE as intoArray converts them, one level taken
// for the SEQUENCE itself; the first failure ends both walks.
void compare_flat_elements(ByteView data) {
  auto split = asn1::split_sequence(data);
  if (!split) return;
  asn1::addon::FlatProgram tree_program(data.size()), direct_program(data.size());
  asn1::Nesting tree_nesting, direct_nesting;
  asn1::NestingLevel tree_level(tree_nesting), direct_level(direct_nesting);
  asn1::Result<void> through_tree, direct;
  for (const ByteView item : split->items) {
    auto element = asn1::next_element(*split, tree_nesting);
    through_tree = element ? tree_program.add(**element) : asn1::Result<void>(element.failure());
    direct = asn1::addon::decode_flat(asn1::classify_view(item), direct_nesting, direct_program);
    if (!direct || !through_tree) break;
  }
  check_same(std::move(direct), direct_program, std::move(through_tree), tree_program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ByteView data(bytes, size);
  const asn1::RecordView record = asn1::classify_view(data);
  compare_flat_record(data, record);
  compare_flat_elements(data);
  walk_tlvs(data);
  walk_sequence(data);
  run_contexts(data);
  run_choices(data);
  run_content_routines(data, record);
  run_text_rules(data);
  return 0;
}
