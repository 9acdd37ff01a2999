// The index trunc(n * u) (at most n - 1) of a draw u = Next() taken straight
// from the generator's table output, without the floating-point steps.
#pragma once

#include <cstdint>
#include <vector>

#include "numeric/randsci.h"

namespace qvl {

class SlotIndex {
 public:
  // The index as the floating-point steps give it: u = ToUnit(iy),
  // trunc(float(n) * u) in single precision, at most n - 1.
  static int Exact(std::int32_t iy, int n) {
    const int d = static_cast<int>(static_cast<float>(n) * RandomGenerator::ToUnit(iy));
    return d < n ? d : n - 1;
  }

  // Prepares the thresholds for n (at least 1): bound_[k] is the smallest
  // output with index k or more. Exact() does not decrease with iy (each
  // step is monotone), so the thresholds define it completely.
  void Build(int n) {
    n_ = n;
    bound_.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 1; k < n; ++k) {
      std::int32_t lo = bound_[static_cast<std::size_t>(k) - 1];
      std::int32_t hi = 2147483646;  // the largest output, index n - 1 >= k
      while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (Exact(mid, n) >= k)
          hi = mid;
        else
          lo = mid + 1;
      }
      bound_[static_cast<std::size_t>(k)] = lo;
    }
    bound_[static_cast<std::size_t>(n)] = 2147483647;  // above every output
  }
  int n() const { return n_; }

  // Exact(iy, n) for an output iy in 0 ... 2^31 - 2.
  //   The floating-point index is trunc(v), v = n * iy / (2^31 - 1) with a
  //   relative error below 2^-23 (two single-precision roundings and one
  //   double one), at most n - 1. The integer estimate
  //   g = floor(x (1 - 2^-22) / 2^31), x = iy * n, stays at or below it
  //   (x / 2^31 < n iy / (2^31 - 1), and the margin 2^-22 exceeds the error;
  //   below x = 2^23 both are 0) and, for n below 2^21, at most one below
  //   it; g < n, and bound_[n] lies above every output. So one comparison
  //   with the next threshold decides. Larger n walk the thresholds.
  int operator()(std::int32_t iy) const {
    const std::uint64_t x = static_cast<std::uint64_t>(static_cast<std::uint32_t>(iy)) * static_cast<std::uint32_t>(n_);
    int g = static_cast<int>((x - (x >> 22)) >> 31);
    const std::int32_t* b = bound_.data();
    if (n_ < (1 << 21)) return g + (iy >= b[g + 1] ? 1 : 0);
    while (iy < b[g]) --g;
    while (iy >= b[g + 1]) ++g;
    return g;
  }

 private:
  int n_ = 0;
  std::vector<std::int32_t> bound_;
};

}  // namespace qvl
