// Timing shared by the native harnesses.
#pragma once

#include <chrono>
#include <cstddef>

namespace asn1::bench {

// Microseconds per value of `pass`, one pass over `values` values, repeated
// until at least 20 ms have gone by.
template <typename Pass>
double us_per_value(size_t values, Pass&& pass) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  size_t passes = 0;
  std::chrono::duration<double, std::micro> elapsed{};
  do {
    pass();
    ++passes;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < 20'000);
  return elapsed.count() / static_cast<double>(passes * values);
}

}  // namespace asn1::bench
