// The four BigInt helpers: each reads its one argument, converts it by its
// step (bridge/bigint_helpers) and builds the result.
#include <vector>

#include "addon/exports.hpp"
#include "bridge/bigint_helpers.hpp"
#include "napi/call.hpp"
#include "napi/status.hpp"
#include "napi/values.hpp"

namespace asn1::addon {
namespace {

// Type-checked, then the words of the BigInt as the host holds them: the
// same value its decimal text gives, without printing and parsing it.
Result<BigInt> read_big_int(napi_env env, napi_value value) {
  ASN1_TRY(js::read_bigint_arg(env, value));
  size_t count = 0;
  ASN1_TRY(js::operation(js::check(napi_get_value_bigint_words(env, value, nullptr, &count, nullptr))));
  if (count == 0) return BigInt();
  std::vector<uint64_t> words(count);
  int sign = 0;
  ASN1_TRY(js::operation(js::check(napi_get_value_bigint_words(env, value, &sign, &count, words.data()))));
  return bridge::words_to_big_int(sign != 0, std::move(words));
}

BigInt from_buffer(const js::BorrowedBuffer& buffer) { return bridge::buffer_to_big_int(buffer.bytes()); }

// A helper: the argument read by `Read` and converted by `Convert`, whose
// failures are thrown as they are; the result built by `Build`, whose
// failures are those of an operation.
template <auto Read, auto Convert, auto Build>
napi_value helper(napi_env env, napi_callback_info info) {
  return js::entry_point(env, [&]() -> Result<napi_value> {
    ASN1_TRY_ASSIGN(auto call, js::read_call<1>(env, info));
    ASN1_TRY_ASSIGN(auto argument, Read(env, call.args[0]));
    ASN1_TRY_ASSIGN(auto value, Result(Convert(argument)));
    return js::operation(Build(env, std::move(value)));
  });
}

}  // namespace

const napi_callback integer_to_big_int =
    helper<js::read_int64_arg, bridge::integer_to_big_int, js::make_bigint>;
const napi_callback string_to_big_int =
    helper<js::read_string_arg, bridge::string_to_big_int, js::make_bigint>;
const napi_callback buffer_to_big_int = helper<js::read_buffer_arg, from_buffer, js::make_bigint>;
const napi_callback big_int_to_buffer = helper<read_big_int, bridge::big_int_to_buffer, js::make_buffer>;

}  // namespace asn1::addon
