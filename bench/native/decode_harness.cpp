// The native half of ASN1toJS alone: each DER value read from standard
// input (concatenated TLVs) decoded into its program, over and over.
// Prints the median microseconds per value over the rounds:
//   node -e "..." | build-native/decode_harness [rounds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <vector>

#include "addon/flat_decode.hpp"
#include "addon/flat_tree.hpp"
#include "bench/native/timing.hpp"
#include "core/ber_reader.hpp"
#include "core/classify.hpp"

namespace {

// Microseconds per value for one pass over all of them.
double round_us(const std::vector<asn1::ByteView>& values, size_t& sink) {
  return asn1::bench::us_per_value(values.size(), [&] {
    for (const asn1::ByteView value : values) {
      asn1::addon::FlatProgram program(value.size());
      asn1::Nesting nesting;
      if (asn1::addon::decode_flat(asn1::classify_view(value), nesting, program))
        sink += program.finish().size();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  std::vector<uint8_t> input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  std::vector<asn1::ByteView> values;
  asn1::BerReader reader(input);
  while (!reader.empty()) {
    auto tlv = reader.read_any();
    if (!tlv) {
      std::fprintf(stderr, "input is not a series of whole TLVs\n");
      return 1;
    }
    values.push_back(tlv->whole);
  }
  if (values.empty()) return 1;
  size_t sink = 0;
  std::vector<double> times;
  for (int i = 0; i < rounds + 3; ++i) {
    const double us = round_us(values, sink);
    if (i >= 3) times.push_back(us);
  }
  std::sort(times.begin(), times.end());
  std::printf("%zu values, %d rounds: median %.3f us per value (min %.3f) [%zu]\n", values.size(), rounds,
              times[times.size() / 2], times.front(), sink % 10);
  return 0;
}
