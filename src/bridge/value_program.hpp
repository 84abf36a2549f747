// The native reading of a value program (bridge/value_ops.hpp) into DER.
// Nothing in a program is trusted: every length, text and value is checked
// again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bridge/value_ops.hpp"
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

// The written value, or the conversion's first failure: the one the reader
// stopped at, or that of the first node that does not stand. A program that
// does not follow the format fails with GenericFailure. Each kept byte
// string must be used once, in order. The DER is held for the caller until
// the next program is read on this thread.
[[nodiscard]] Result<WrittenValue> encode_value_program(std::span<const uint8_t> program,
                                                        std::span<const Bytes> kept);
// Whether the one node that `program` holds stands (the reader's `verify`).
[[nodiscard]] bool value_node_stands(std::span<const uint8_t> program);

// The range of Date milliseconds whose instants a DateTime holds.
int64_t min_date_millis();
int64_t max_date_millis();

}  // namespace asn1::bridge
