#include "numeric/randsci.h"

#include <ctime>

namespace qvl {
namespace {
constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kModulus = 2147483647;
constexpr std::int32_t kQuotient = 127773;
constexpr std::int32_t kRemainder = 2836;
constexpr std::int32_t kTableSize = 32;
constexpr std::int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;  // 67108864
constexpr double kScale = 1.0 / 2147483647.0;
constexpr double kUpper = 0.99999988;                     // 1 - 1.2e-7
constexpr float kUpperValue = 0.99999988079071044921875f;  // 1 - 2^-23

bool g_hasFixedSeed = false;
long g_fixedSeed = 0;
}  // namespace

void RandomGenerator::Seed(long seed) {
  idom_ = static_cast<std::int32_t>(seed);
  iy_ = 0;
}

void RandomGenerator::Step() {
  std::int32_t k = idom_ / kQuotient;
  idom_ = kMultiplier * (idom_ - k * kQuotient) - kRemainder * k;
  if (idom_ < 0) idom_ += kModulus;
}

float RandomGenerator::Next() {
  if (idom_ <= 0 || iy_ == 0) {
    if (idom_ == 0)
      idom_ = 1;
    else if (idom_ < 0)
      idom_ = -idom_;
    for (int j = kTableSize + 7; j >= 0; --j) {
      Step();
      if (j < kTableSize) iv_[j] = idom_;
    }
    iy_ = iv_[0];
  }
  Step();
  int j = iy_ / kDivisor;
  iy_ = iv_[j];
  iv_[j] = idom_;
  float r = static_cast<float>(iy_ * kScale);
  if (static_cast<double>(r) > kUpper) return kUpperValue;
  return r;
}

RandomGenerator& GlobalGenerator() {
  static RandomGenerator generator;
  return generator;
}

long ClockSeed() { return g_hasFixedSeed ? g_fixedSeed : static_cast<long>(std::time(nullptr)); }

void SetFixedSeed(long seed) {
  g_hasFixedSeed = true;
  g_fixedSeed = seed;
}

void ClearFixedSeed() { g_hasFixedSeed = false; }

}  // namespace qvl

void srand2(long seed) { qvl::GlobalGenerator().Seed(seed); }
float rand2() { return qvl::GlobalGenerator().Next(); }
float random2(float x) { return rand2() * x; }
float InternRand() { return rand2(); }
void InternStartRDGen() { srand2(qvl::ClockSeed()); }
