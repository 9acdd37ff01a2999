#include "numeric/randsci.h"

#include <ctime>

namespace qvl {
namespace {
constexpr std::int32_t kTableSize = 32;
constexpr std::int32_t kDivisor = 1 + (2147483647 - 1) / kTableSize;  // 67108864
}  // namespace

void RandomGenerator::Seed(long seed) {
  idom_ = static_cast<std::int32_t>(seed);
  iy_ = 0;
}

float RandomGenerator::StartAndNext() {
  if (!Ready()) {
    if (idom_ == 0)
      idom_ = 1;
    else if (idom_ < 0)  // -2^31 has no positive counterpart and stays -2^31
      idom_ = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(idom_));
    // The table steps use Schrage's form, which is also defined for -2^31;
    // after the first step the state lies in 0 ... 2^31 - 2.
    for (int j = kTableSize + 7; j >= 0; --j) {
      idom_ = SchrageStep(idom_);
      if (j < kTableSize) iv_[j] = idom_;
    }
    iy_ = iv_[0];
  }
  idom_ = SchrageStep(idom_);
  const int j = iy_ / kDivisor;
  iy_ = iv_[j];
  iv_[j] = idom_;
  return ToUnit(iy_);
}

long SeedSwitch::ClockSeed() const { return fixed_ ? seed_ : static_cast<long>(std::time(nullptr)); }

}  // namespace qvl
