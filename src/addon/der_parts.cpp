#include "addon/der_parts.hpp"

#include <vector>

#include "addon/instance_store.hpp"
#include "bridge/der_runs.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// DER between lent strings as an instance keeps it.
Result<napi_value> keep_piece(napi_env env, std::span<const uint8_t> octets) {
  if (octets.size() >= kLargeKept) return js::make_buffer(env, octets);
  return js::make_latin1_string(env, octets);
}

// Where a piece lies: in a Buffer, or at `offset` in the copy of the strings.
struct Piece {
  bool in_copy;
  std::span<const uint8_t> in_buffer;
  size_t offset = 0;
  size_t size = 0;
};

// Kept per thread for the next call: a DER has few parts.
thread_local std::vector<Piece> parts_read;
thread_local std::vector<std::span<const uint8_t>> pieces;
thread_local Bytes text;

// The octets of a part that is no string: a Buffer's.
Result<std::span<const uint8_t>> buffer_part(napi_env env, napi_value part) {
  ASN1_TRY_ASSIGN(const auto view, js::typed_array_elements<uint8_t>(env, part));
  if (!view) return HostError{status::kGenericFailure, "corrupt DER parts"};
  return std::span<const uint8_t>(*view);
}

// The pieces of an Array of parts, its strings copied one after another into `copy`.
Result<void> read_parts(napi_env env, napi_value parts, Bytes& copy) {
  uint32_t count = 0;
  ASN1_TRY(js::check(napi_get_array_length(env, parts, &count)));
  parts_read.clear();
  copy.clear();
  for (uint32_t i = 0; i < count; i++) {
    napi_value part;
    ASN1_TRY(js::check(napi_get_element(env, parts, i, &part)));
    ASN1_TRY_ASSIGN(const napi_valuetype type, js::type_of(env, part));
    if (type != napi_string) {
      ASN1_TRY_ASSIGN(const auto octets, buffer_part(env, part));
      parts_read.push_back({false, octets});
      continue;
    }
    ASN1_TRY(js::read_latin1_string(env, part, text));
    parts_read.push_back({true, {}, copy.size(), text.size()});
    copy.insert(copy.end(), text.begin(), text.end());
  }
  // Only now, when the copy has stopped growing, do its pieces stay where they are.
  for (const Piece& part : parts_read)
    pieces.push_back(part.in_copy ? std::span<const uint8_t>(copy).subspan(part.offset, part.size)
                                  : part.in_buffer);
  return {};
}

}  // namespace

Result<napi_value> keep_parts(napi_env env, const EncodedValue& value) {
  std::vector<size_t> lent_places;
  for (const LentString& string : value.lent) lent_places.push_back(string.kept);
  const auto runs = bridge::der_runs(value.der, value.gaps, value.kept.views, lent_places);
  napi_value parts;
  ASN1_TRY(js::check(napi_create_array(env, &parts)));
  // Lent runs come in the order of the lent strings, though some may be missing.
  auto lent = value.lent.begin();
  for (uint32_t i = 0; i < runs.size(); i++) {
    napi_value part;
    if (const auto* octets = std::get_if<Bytes>(&runs[i])) {
      ASN1_TRY_ASSIGN(part, keep_piece(env, *octets));
    } else {
      while (lent->kept != std::get<bridge::LentRun>(runs[i]).kept) ++lent;
      ASN1_TRY_ASSIGN(part, lent->buffer.buffer());
    }
    ASN1_TRY(js::check(napi_set_element(env, parts, i, part)));
  }
  return parts;
}

Result<std::span<const std::span<const uint8_t>>> kept_der_pieces(napi_env env, napi_value der,
                                                                  napi_valuetype type, Bytes& copy) {
  pieces.clear();
  if (type == napi_object) {
    ASN1_TRY_ASSIGN(const bool parts, js::call_out<bool>({}, napi_is_array, env, der));
    if (parts) {
      ASN1_TRY(read_parts(env, der, copy));
      return std::span<const std::span<const uint8_t>>(pieces);
    }
  }
  ASN1_TRY_ASSIGN(const auto octets, kept_octets(env, der, type, copy));
  pieces.push_back(octets);
  return std::span<const std::span<const uint8_t>>(pieces);
}

}  // namespace asn1::addon
