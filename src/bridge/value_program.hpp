// The native reading of a value program (bridge/value_ops.hpp) into DER.
// Nothing in a program is trusted: every length, text and value is checked
// again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bridge/value_ops.hpp"
#include "core/datetime.hpp"
#include "core/der_forward.hpp"
#include "core/model.hpp"
#include "core/result.hpp"

namespace asn1::bridge {

// What a value program gives when it is read through: the DER of the value
// it describes, or the writer's reason for refusing that value (UnknownOid,
// UnknownStringFormat, UnknownDateFormat, UknownContext, InvalidUtcTime,
// InvalidDataEncoding), which the encoder reports as InvalidDataEncoding
// when the DER is asked for.
struct WrittenValue {
  std::span<const uint8_t> der;
  std::optional<ErrorKind> refusal;
};

// Where the DER leaves room for one of the kept byte strings, which the
// caller copies there: der[offset, offset + kept[kept].size()).
using Gap = DerGap;

// Whether the kept byte strings are copied into the DER or left for the
// caller, who then copies each once, straight from where it is kept, to
// where the DER goes.
enum class KeptOctets { Copied, LeftOut };

// The written value, or the conversion's first failure: the one the reader
// stopped at, or that of the first node that does not stand. A program that
// does not follow the format fails with GenericFailure. Each kept byte
// string must be used once, in order. The DER is held for the caller until
// the next program is read on this thread.
[[nodiscard]] Result<WrittenValue> encode_value_program(std::span<const uint8_t> program,
                                                        std::span<const std::span<const uint8_t>> kept);
// The same, with the kept byte strings left out when `mode` says so; the
// gaps, in order, are valid with the DER.
[[nodiscard]] Result<WrittenValue> encode_value_program(std::span<const uint8_t> program,
                                                        std::span<const std::span<const uint8_t>> kept,
                                                        KeptOctets mode, std::span<const Gap>& gaps);
// Writes the DER whole to `out`, which has room for der.size() octets: the
// octets around the gaps as they are, each gap from its kept byte string.
void fill_gaps(std::span<const uint8_t> der, std::span<const Gap> gaps,
               std::span<const std::span<const uint8_t>> kept, uint8_t* out);
// The failure of a program that does not follow the format.
[[nodiscard]] HostError corrupt_program();
// What the reader's check of one node (its `verify`) finds.
struct NodeCheck {
  bool stands = false;
  // For an Oid that stands, the number by which programs on this thread may
  // name it (OidRef) from now on; none for a long text or once numbers run out.
  std::optional<uint32_t> oid_ref;
};
// The check of the one node that `program` holds.
[[nodiscard]] NodeCheck check_value_node(std::span<const uint8_t> program);

// The range of Date milliseconds whose instants a DateTime holds.
inline constexpr int64_t kMinDateMillis = days_from_civil(kMinYear, 1, 1) * 86'400'000;
inline constexpr int64_t kMaxDateMillis = days_from_civil(kMaxYear + 1, 1, 1) * 86'400'000 - 1;

}  // namespace asn1::bridge
