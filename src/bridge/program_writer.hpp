// Writes a value program from C++ as the JavaScript reader writes one, for
// code that drives the native encoding path without a JavaScript engine:
// the native tests, the fuzzers and the benchmark harness. Example:
// ProgramWriter().op(ValueOp::Array).op(ValueOp::Null).op(ValueOp::End)
// is the program of [null], which encodes as 30 02 05 00.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "bridge/value_ops.hpp"
#include "core/model.hpp"

namespace asn1::bridge {

class ProgramWriter {
 public:
  ProgramWriter& op(ValueOp code) { return u8(static_cast<uint8_t>(code)); }
  ProgramWriter& u8(uint8_t value) {
    out_.push_back(value);
    return *this;
  }
  // A FailReason, JsType or ErrorKind operand, one octet.
  template <typename Enum>
  requires std::is_enum_v<Enum> ProgramWriter& u8(Enum value) { return u8(static_cast<uint8_t>(value)); }
  ProgramWriter& u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  ProgramWriter& i64(int64_t value) {
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return *this;
  }
  ProgramWriter& f64(double value) {
    int64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return i64(bits);
  }
  // A length and the octets: the form of texts and of octets held in the program.
  ProgramWriter& text(std::string_view value) {
    return octets({reinterpret_cast<const uint8_t*>(value.data()), value.size()});
  }
  ProgramWriter& octets(std::span<const uint8_t> bytes) {
    u32(static_cast<uint32_t>(bytes.size()));
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A count and the UTF-16 units, big-endian.
  ProgramWriter& units(std::u16string_view value) {
    u32(static_cast<uint32_t>(value.size()));
    for (char16_t unit : value) u8(static_cast<uint8_t>(unit >> 8)).u8(static_cast<uint8_t>(unit));
    return *this;
  }
  // The octets are the next of the byte strings handed over beside the program.
  ProgramWriter& kept() { return u32(kKeptOctets); }
  ProgramWriter& append(std::span<const uint8_t> program) {
    out_.insert(out_.end(), program.begin(), program.end());
    return *this;
  }

  [[nodiscard]] std::span<const uint8_t> bytes() const { return out_; }

 private:
  Bytes out_;
};

}  // namespace asn1::bridge
