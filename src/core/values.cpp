// Contents rules of BOOLEAN, INTEGER, the strings, BIT STRING, OBJECT
// IDENTIFIER and the time types.
#include "core/values.hpp"

#include <array>
#include <limits>
#include <span>

#include "core/oid.hpp"
#include "core/text.hpp"

namespace asn1 {
namespace {

// Contents as raw text bytes, segments joined.
Result<std::string> raw_text(const Tlv& tlv) {
  std::string text;
  ASN1_TRY(append_string_contents(tlv, text));
  return text;
}

ByteView as_bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<bool> boolean_value(const Tlv& tlv) {
  auto contents = primitive_contents(tlv);
  // Any failure of primitive_contents becomes MalformedData here, while the integer readers below
  // pass its own failure on.
  if (!contents || contents->size() != 1) return ErrorKind::MalformedData;
  return (*contents)[0] != 0;
}

Result<int64_t> integer_i64_value(const Tlv& tlv) {
  auto contents = primitive_contents(tlv);
  if (!contents) return std::move(contents).failure();
  ByteView digits = *contents;
  // Returning early also keeps the read of digits[0] below within bounds.
  if (digits.empty()) return int64_t{0};
  // Drop octets that only repeat the sign, then at most eight may remain.
  while (digits.size() > 8) {
    // A leading 00 or FF is redundant only if the next octet has the same top bit. Nine octets
    // starting 00 7F shrink to eight; nine starting 00 80 need their 00 to stay positive, so they
    // are out of range.
    const bool redundant =
        (digits[0] == 0x00 && !(digits[1] & 0x80)) || (digits[0] == 0xFF && (digits[1] & 0x80));
    if (!redundant) return ErrorKind::MalformedData;
    digits = digits.subspan(1);
  }
  // Starting from all ones or all zeros extends the sign of short contents: FF gives -1 and 80
  // gives -128, but 00 80 gives 128.
  uint64_t value = (digits[0] & 0x80) ? ~uint64_t{0} : 0;
  for (uint8_t octet : digits) value = (value << 8) | octet;
  return static_cast<int64_t>(value);
}

Result<BigInt> integer_big_value(const Tlv& tlv) {
  auto contents = primitive_contents(tlv);
  if (!contents) return std::move(contents).failure();
  return BigInt::from_twos_complement(*contents);
}

Result<std::string> utf8_text_value(const Tlv& tlv) {
  auto text = raw_text(tlv);
  if (text && !is_valid_utf8(as_bytes(*text))) return ErrorKind::MalformedData;
  return text;
}

Result<std::string> character_string_value(const Tlv& tlv, uint32_t tag) {
  // These two skip the UTF-8 check, which their raw units need not pass. Segments are joined
  // before conversion, so a character split between two segments still converts.
  if (tag == kTagBmpString || tag == kTagUniversalString) {
    auto units = raw_text(tlv);
    if (!units) return units;
    return tag == kTagBmpString ? utf16be_to_utf8(as_bytes(*units)) : ucs4be_to_utf8(as_bytes(*units));
  }
  return utf8_text_value(tlv);
}

Result<Bytes> octet_string_value(const Tlv& tlv) {
  Bytes bytes;
  ASN1_TRY(append_string_contents(tlv, bytes));
  return bytes;
}

Result<BitStringValue> bit_string_value(const Tlv& tlv) {
  BitStringValue out;
  // Only primitive contents may be empty; an empty segment inside a constructed string fails in
  // the lambda below, since it lacks its count octet.
  if (!tlv.constructed && tlv.contents.empty()) return out;
  auto append = [&out](ByteView segment) -> Result<void> {
    // Every segment leads with its unused-bit count; only the last may be non-zero.
    if (segment.empty() || out.unused_bits.value_or(0) != 0) return ErrorKind::MalformedData;
    // Each segment overwrites the count, so the last one's remains. Segments 00 AA and 04 F0 give
    // bits AA F0 with 4 unused; in the reverse order the second is refused.
    out.unused_bits = segment[0];
    out.bits.insert(out.bits.end(), segment.begin() + 1, segment.end());
    return {};
  };
  ASN1_TRY(visit_segments(tlv, kTagBitString, append));
  return out;
}

Result<size_t> oid_arcs_from_contents(ByteView contents, std::span<uint32_t> room) {
  constexpr uint64_t kMaxArc = std::numeric_limits<uint32_t>::max();
  constexpr uint64_t kMaxFirst = kMaxArc + 80;  // "2.{max}" still fits.
  // The writes into `room` below are unchecked and rely on this bound.
  if (room.size() < contents.size() + 1) return ErrorKind::MalformedData;
  size_t count = 0;
  uint64_t sub = 0;
  bool open = false;  // inside a subidentifier
  for (uint8_t octet : contents) {
    // Only a leading 80 is padding, as it adds nothing but zero bits; within a subidentifier, as
    // in 81 80 00, it is a regular digit.
    if (!open && octet == 0x80) return ErrorKind::MalformedData;  // Padded subidentifier.
    sub = (sub << 7) | (octet & 0x7F);
    // Checking after every octet, not just at the end of an arc, keeps `sub` small enough that the
    // next shift by 7 cannot overflow 64 bits.
    if (sub > (count == 0 ? kMaxFirst : kMaxArc)) return ErrorKind::MalformedData;
    open = (octet & 0x80) != 0;
    if (open) continue;
    if (count == 0) {
      // The first subidentifier packs two arcs as 40 * first + second. 2A is 42 and gives 1.2; 88
      // 37 is 1079 and gives 2.999, because everything from 80 up belongs to first arc 2.
      const uint64_t first = sub < 40 ? 0 : sub < 80 ? 1 : 2;
      room[count++] = static_cast<uint32_t>(first);
      room[count++] = static_cast<uint32_t>(sub - first * 40);
    } else {
      room[count++] = static_cast<uint32_t>(sub);
    }
    sub = 0;
  }
  if (open) return ErrorKind::MalformedData;  // Last subidentifier cut short.
  if (!oid_arcs_valid(room.first(count))) return ErrorKind::UnknownOid;
  return count;
}

Result<OidValue> object_identifier_value(const Tlv& tlv) {
  auto contents = primitive_contents(tlv);
  if (!contents) return std::move(contents).failure();
  // Short identifiers (all real ones) need no allocation.
  std::array<uint32_t, kInlineOidArcs> inline_arcs;
  Arcs heap_arcs;
  std::span<uint32_t> room(inline_arcs);
  // Contents of 31 octets still fit the 32 inline arcs; 32 octets could need 33. `heap_arcs` is
  // declared outside this block because `room` points into it until the text is built.
  if (contents->size() + 1 > kInlineOidArcs) {
    heap_arcs.resize(contents->size() + 1);
    room = heap_arcs;
  }
  ASN1_TRY_ASSIGN(const size_t count, oid_arcs_from_contents(*contents, room));
  auto text = oid_text_from_arcs(room.first(count));
  if (!text) return std::move(text).failure();
  return OidValue{std::move(*text)};
}

Result<DateTime> time_value(const Tlv& tlv, TimePattern pattern) {
  auto text = utf8_text_value(tlv);
  if (!text) return std::move(text).failure();
  return parse_time(*text, pattern);
}

}  // namespace asn1
