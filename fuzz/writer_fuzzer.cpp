// libFuzzer target over the DER writer users run: the input is a value
// program, as the JavaScript reader writes one, read and written by
// encode_value_program. Whatever the program, the writer gives DER or a
// failure, never a crash; and DER it gives must hold these rules:
//  - it is one TLV (or nothing, for a lone Undefined) in the distinguished
//    form: definite lengths in the fewest octets, low tag numbers where they
//    fit, constructed bits only on SEQUENCE, SET and explicit tags, minimal
//    INTEGERs, BOOLEANs of 00 or FF, NULLs with no contents;
//  - the decoder reads it, and the decoded value written again through the
//    same writer gives DER that is a fixed point: decoding and writing it
//    once more gives the same octets;
//  - with no kept byte strings, the reader's check of one node passes
//    every program the writer reads;
//  - written with the kept byte strings left out, the gaps, filled with
//    them here and by the writer's own fill_gaps, give the same DER, and so
//    do the runs it is cut into where some of the strings are lent.
// The kept byte strings are kept as users' conversions keep them, in a
// scope of this thread, which refuses them when no conversion is open.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bridge/der_runs.hpp"
#include "bridge/kept_octets.hpp"
#include "bridge/tree_program.hpp"
#include "bridge/value_program.hpp"
#include "core/classify.hpp"
#include "core/decode.hpp"
#include "core/limits.hpp"
#include "core/local_time.hpp"
#include "fuzz/fuzz_support.hpp"

namespace {

using namespace asn1;
using fuzz::check;

// The byte strings a program may name instead of holding (kKeptOctets),
// handed over beside it as the reader hands over large views.
const std::array<Bytes, 2>& kept_strings() {
  static const std::array<Bytes, 2> strings = [] {
    std::array<Bytes, 2> out = {Bytes(1024, 0x5A), Bytes(3000)};
    for (size_t i = 0; i < out[1].size(); ++i) out[1][i] = static_cast<uint8_t>(i % 251);
    return out;
  }();
  return strings;
}

bool is_minimal_integer(std::span<const uint8_t> contents) {
  if (contents.empty()) return false;
  if (contents.size() == 1) return true;
  return !(contents[0] == 0x00 && !(contents[1] & 0x80)) && !(contents[0] == 0xFF && (contents[1] & 0x80));
}

bool is_canonical_oid(std::span<const uint8_t> contents) {
  if (contents.empty() || (contents.back() & 0x80)) return false;
  bool starts = true;  // at the first octet of a subidentifier
  for (uint8_t octet : contents) {
    if (starts && octet == 0x80) return false;
    starts = !(octet & 0x80);
  }
  return true;
}

// Whether `der` is a sequence of TLVs in the distinguished form, nested at
// most kMaxDepth + 1 levels.
bool is_der(std::span<const uint8_t> der, size_t depth) {
  if (depth > kMaxDepth + 1) return false;
  while (!der.empty()) {
    size_t at = 0;
    const uint8_t identifier = der[at++];
    const bool context = (identifier & 0xC0) == 0x80;
    const bool constructed = identifier & 0x20;
    if ((identifier & 0xC0) != 0x00 && !context) return false;
    uint64_t tag = identifier & 0x1F;
    if (tag == 0x1F) {
      if (at == der.size() || der[at] == 0x80) return false;
      tag = 0;
      do {
        if (at == der.size() || tag > (uint64_t{1} << 32)) return false;
        tag = tag << 7 | (der[at] & 0x7F);
      } while (der[at++] & 0x80);
      if (tag < 31) return false;
    }
    if (at == der.size()) return false;
    size_t length = der[at++];
    if (length == 0x80) return false;
    if (length > 0x80) {
      const size_t count = length & 0x7F;
      if (count > 8 || count > der.size() - at || der[at] == 0) return false;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = length << 8 | der[at++];
      if (length < 0x80) return false;
    }
    if (length > der.size() - at) return false;
    const auto contents = der.subspan(at, length);
    der = der.subspan(at + length);
    if (!context) {
      if (constructed != (tag == 16 || tag == 17)) return false;
      if (tag == 1 && (length != 1 || (contents[0] != 0x00 && contents[0] != 0xFF))) return false;
      if (tag == 2 && !is_minimal_integer(contents)) return false;
      if (tag == 3 && contents.empty()) return false;
      if (tag == 5 && length != 0) return false;
      if (tag == 6 && !is_canonical_oid(contents)) return false;
    }
    if (constructed && !is_der(contents, depth + 1)) return false;
  }
  return true;
}

// The decoded value of `der` written again; nothing when decoding fails.
Result<Bytes> rewritten(const Bytes& der) {
  ASN1_TRY_ASSIGN(ASN1Data decoded, decode(classify(der)));
  return bridge::encode_tree(decoded);
}

}  // namespace

// Local time is UTC, so that decoded times are written back as they were read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  set_local_offset_source([](void*, int64_t) -> std::optional<int32_t> { return 0; }, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return 0;
  // The first octet says how many of the kept strings the program names.
  const auto strings = std::span(kept_strings()).first(bytes[0] % 3);
  check(!bridge::keep_for_conversion(strings.empty() ? Bytes() : strings[0]).ok());
  bridge::KeptScope scope;
  for (const Bytes& string : strings) check(bridge::keep_for_conversion(string).ok());
  const std::span<const std::span<const uint8_t>> kept = scope.kept();
  check(std::equal(kept.begin(), kept.end(), strings.begin(), strings.end(),
                   [](auto view, const Bytes& string) { return std::ranges::equal(view, string); }));
  const std::span<const uint8_t> program(bytes + 1, size - 1);
  // The reader's check of one node (its `verify`) passes every program the
  // writer reads, refused or not.
  const bool stands = kept.empty() && bridge::check_value_node(program).stands;
  auto written = bridge::encode_value_program(program, kept);
  if (kept.empty() && written) check(stands);
  if (!written || written->refusal) return 0;
  const Bytes der(written->der.begin(), written->der.end());
  std::span<const bridge::Gap> gaps;
  auto left_out = bridge::encode_value_program(program, kept, bridge::KeptOctets::LeftOut, gaps);
  check(left_out && !left_out->refusal && left_out->der.size() == der.size());
  Bytes filled(left_out->der.begin(), left_out->der.end());
  size_t at = 0;
  for (const bridge::Gap& gap : gaps) {
    check(gap.kept < kept.size() && gap.offset >= at && kept[gap.kept].size() <= filled.size() - gap.offset);
    std::copy(kept[gap.kept].begin(), kept[gap.kept].end(),
              filled.begin() + static_cast<ptrdiff_t>(gap.offset));
    at = gap.offset + kept[gap.kept].size();
  }
  check(filled == der);
  // Filled by the writer from the strings as the conversion hands them on.
  const bridge::KeptStrings held = scope.take();
  Bytes filled_by_writer(der.size());
  bridge::fill_gaps(left_out->der, gaps, held.views, filled_by_writer.data());
  check(filled_by_writer == der);
  // The second and third bits of the first octet say which strings are lent.
  std::vector<size_t> lent;
  for (size_t i = 0; i < held.views.size(); ++i)
    if (bytes[0] & (0x40 << i)) lent.push_back(i);
  Bytes joined;
  bool after_octets = false;
  for (const bridge::DerRun& run : bridge::der_runs(left_out->der, gaps, held.views, lent)) {
    const auto* octets = std::get_if<Bytes>(&run);
    check(!octets || (!octets->empty() && !after_octets));
    after_octets = octets;
    const auto part =
        octets ? std::span<const uint8_t>(*octets) : held.views[std::get<bridge::LentRun>(run).kept];
    joined.insert(joined.end(), part.begin(), part.end());
  }
  check(joined == der);
  check(is_der(der, 0));
  if (der.empty()) return 0;
  auto tlv = parse_tlv(der);
  check(tlv && tlv->whole.size() == der.size());
  // The writer reads every value it writes back, except that a decoded
  // value may come out as another form of itself once (an empty explicit
  // tag reads as one around NULL, a tag past 30 as 31).
  auto once = rewritten(der);
  check(once.ok());
  check(is_der(*once, 0));
  auto twice = rewritten(*once);
  check(twice.ok() && *twice == *once);
  return 0;
}
