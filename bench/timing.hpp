#pragma once
// Wall-clock timing shared by the hand-written benches: time one run, and
// report the median of several so that one noisy round does not decide.

#include <algorithm>
#include <chrono>
#include <vector>

namespace kv::bench {

inline double seconds(auto&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace kv::bench
