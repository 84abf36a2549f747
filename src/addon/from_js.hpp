// The conversion of JavaScript values and descriptive objects into DER.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bridge/kept_octets.hpp"
#include "bridge/value_program.hpp"
#include "core/model.hpp"
#include "core/result.hpp"
#include "napi/values.hpp"

namespace asn1::addon {

// Compiles the value reader into the environment, after the materialiser.
[[nodiscard]] Result<void> install_from_js(napi_env env);

// Kept byte strings from this size on are copied into Buffers of their own,
// which the instance can keep as they are.
constexpr size_t kLentFrom = size_t{1} << 20;

// A kept byte string copied into a Buffer of its own: its place among the
// kept strings, and the Buffer, held until the value is dropped.
struct LentString {
  size_t kept;
  js::BorrowedBuffer buffer;
};

// The DER of a JavaScript value, with gaps where the byte strings the
// reader copied out of large views go, so that each is copied once more
// only, to where the DER is kept. The DER and the gaps are valid until the
// next conversion on this thread.
struct EncodedValue {
  std::span<const uint8_t> der;
  std::span<const bridge::Gap> gaps;
  bridge::KeptStrings kept;      // what the gaps name
  std::vector<LentString> lent;  // those of them in Buffers, in order

  size_t size() const { return der.size(); }
  // Copies the whole DER to `out`, which has room for size() octets.
  void copy_to(uint8_t* out) const;
};

// The reader of JavaScript values: called with a value, it gives the block
// whose program DerConversion::write writes as DER. Getters run in the order
// the properties are read, and a getter's own exception propagates.
[[nodiscard]] Result<napi_value> value_reader(napi_env env);

// The conversion of one JavaScript value into DER, open for as long as it
// lives: the reader runs while it is the innermost one on its thread, then
// `write` writes what the reader read. The conversion also holds the
// failure of its writing, for whoever opened it.
class DerConversion {
 public:
  DerConversion();
  ~DerConversion();
  DerConversion(const DerConversion&) = delete;
  DerConversion& operator=(const DerConversion&) = delete;

  // The innermost open conversion on this thread; null when none is.
  static DerConversion* innermost();

  // The DER of the program in `block`, which the reader gave back (nothing
  // when the writer refuses the value's tree), or the conversion's first
  // failure. Arrays, structs and context tags nested past kMaxDepth fail
  // with InvalidArg "Nesting deeper than {kMaxDepth} levels".
  [[nodiscard]] Result<std::optional<EncodedValue>> write(napi_env env, napi_value block);

  // Keeps a byte string copied into a Buffer of its own, for the DER.
  void lend(LentString string) { lent_.push_back(std::move(string)); }

  void hold(Failure failure) { failure_ = std::move(failure); }
  const std::optional<Failure>& failure() const { return failure_; }

 private:
  bridge::KeptScope kept_;
  std::vector<LentString> lent_;  // beside the kept strings, in the order lent
  std::optional<Failure> failure_;
};

}  // namespace asn1::addon
