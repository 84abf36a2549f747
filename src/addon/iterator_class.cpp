// The iterator classes: Asn1Iterator answers `len` for a wrapped iterator
// record; ASN1Iterator has no members. Neither can be constructed from
// JavaScript.
#include "addon/iterator_class.hpp"

#include "addon/exports.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

napi_value iterator_len(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<0>(env, info));
    ASN1_TRY_ASSIGN(const SequenceIterator* record, js::unwrap<SequenceIterator>(env, call.self));
    return js::make_bigint_u64(env, record->count);
  });
}

constexpr js::MethodSpec kIteratorMethods[] = {{"len", iterator_len, false}};

}  // namespace

const js::ClassSpec kAsn1IteratorClass = {"ASN1Iterator", "Asn1Iterator", nullptr, kIteratorMethods};
const js::ClassSpec kASN1IteratorClass = {"ASN1Iterator", "ASN1Iterator", nullptr, {}};

}  // namespace asn1::addon
