// The native half of JStoASN1 alone: each value program read from standard
// input, as the JavaScript reader wrote it, checked and written as DER over
// and over. Input: for each value, a u32 program length, the program, a u32
// count of kept byte strings and each as a u32 length and its octets, all
// little-endian. Prints the median microseconds per value over the rounds:
//   node bench/native_encode.js [rounds]
// With `--passes N` it makes N untimed passes instead, for instruction
// counts (callgrind, perf stat), which vary less than times.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "bench/native/timing.hpp"
#include "bridge/value_program.hpp"
#include "core/local_time.hpp"

namespace {

struct Value {
  std::span<const uint8_t> program;
  std::vector<std::span<const uint8_t>> kept;  // views of the input
};

// Splits the input into values; nothing when it does not follow the format.
std::optional<std::vector<Value>> read_values(std::span<const uint8_t> input) {
  auto u32 = [&]() -> std::optional<uint32_t> {
    if (input.size() < 4) return std::nullopt;
    const uint32_t value = input[0] | input[1] << 8 | input[2] << 16 | static_cast<uint32_t>(input[3]) << 24;
    input = input.subspan(4);
    return value;
  };
  auto take = [&](uint32_t n) -> std::optional<std::span<const uint8_t>> {
    if (input.size() < n) return std::nullopt;
    auto taken = input.first(n);
    input = input.subspan(n);
    return taken;
  };
  std::vector<Value> values;
  while (!input.empty()) {
    Value value;
    auto length = u32();
    auto program = length ? take(*length) : std::nullopt;
    auto count = program ? u32() : std::nullopt;
    if (!count) return std::nullopt;
    value.program = *program;
    for (uint32_t i = 0; i < *count; ++i) {
      auto size = u32();
      auto octets = size ? take(*size) : std::nullopt;
      if (!octets) return std::nullopt;
      value.kept.push_back(*octets);
    }
    values.push_back(std::move(value));
  }
  return values;
}

// Microseconds per value for one pass over all of them.
double round_us(const std::vector<Value>& values, size_t& sink) {
  return asn1::bench::us_per_value(values.size(), [&] {
    for (const Value& value : values) {
      auto written = asn1::bridge::encode_value_program(value.program, value.kept);
      if (written) sink += written->der.size();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Local time, which the engine gives the addon, is UTC here.
  asn1::set_local_offset_source([](void*, int64_t) -> std::optional<int32_t> { return 0; }, nullptr);
  const bool untimed = argc > 2 && std::string_view(argv[1]) == "--passes";
  const int rounds = argc > 1 ? std::atoi(argv[untimed ? 2 : 1]) : 15;
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto values = read_values(input);
  if (!values || values->empty()) {
    std::fprintf(stderr, "input is not a series of value programs\n");
    return 1;
  }
  for (const Value& value : *values) {
    auto written = asn1::bridge::encode_value_program(value.program, value.kept);
    if (!written || written->refusal) {
      std::fprintf(stderr, "a program does not encode: %s\n",
                   written ? "refused" : written.failure().display().c_str());
      return 1;
    }
  }
  size_t sink = 0;
  if (untimed) {
    for (int i = 0; i < rounds; ++i)
      for (const Value& value : *values)
        sink += asn1::bridge::encode_value_program(value.program, value.kept)->der.size();
    std::printf("%d passes over %zu values (%zu)\n", rounds, values->size(), sink % 10);
    return 0;
  }
  std::vector<double> us;
  for (int i = 0; i < rounds; ++i) us.push_back(round_us(*values, sink));
  std::sort(us.begin(), us.end());
  std::printf(
      "native checking and writing (C++ harness): %.3f us per value, median of %d rounds over %zu values "
      "(%zu)\n",
      us[us.size() / 2], rounds, values->size(), sink % 10);
  return 0;
}
