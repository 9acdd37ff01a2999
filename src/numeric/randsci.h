// The random generator of the program: Park-Miller minimal standard
// (multiplier 16807, modulus 2^31-1) with a 32-entry Bays-Durham shuffle.
// A session holds one (DrawState) and every randomised analysis draws from
// it, in a fixed order, so that a given seed reproduces a whole run.
//
// The draw is defined here so that the resampling loops can inline it; the
// rare (re)building of the shuffle table stays out of line.
#pragma once

#include <cstdint>

namespace qvl {

// State of the generator.
class RandomGenerator {
 public:
  // Sets the congruential state; the shuffle table is rebuilt on the next draw.
  void Seed(long seed);
  // Next value in [0, 1) (single precision); 0 only where the table output
  // is 0, the first draw after a seed that leads to state 0.
  inline float Next();
  // Draws `count` values, exactly the ones `count` calls of Next() would give,
  // and passes each in turn to sink(float). The loop keeps the state in
  // registers; use it for long runs of draws with nothing else drawing between.
  template <class Sink>
  void Generate(int count, Sink&& sink);
  // The same draws as Generate, passing instead each table output iy
  // (0 ... 2^31 - 2) whose value ToUnit(iy) the draw returns.
  template <class Sink>
  void GenerateRaw(int count, Sink&& sink);

  // The value of a table output iy in 1 ... 2^31 - 2: iy / (2^31 - 1) rounded
  // to single precision, and 1 - 2^-23 for the values above 1 - 1.2e-7
  // (compared as a double). 1 - 2^-23 is the smallest float above that
  // limit and the next float below it lies under the limit, so the limit
  // test is the same as taking the minimum with 1 - 2^-23.
  static float ToUnit(std::int32_t iy) {
    const float r = static_cast<float>(iy * (1.0 / 2147483647.0));
    const float upper = 0.99999988079071044921875f;
    return r < upper ? r : upper;
  }

  // The whole state, for draw loops that keep the shuffle table in their own
  // layout (hetrange/slotdrawer.h). Ready(): the table is built and the state
  // positive, so that every later state and table entry lies in
  // 1 ... 2^31 - 2 and a draw needs no check.
  struct Raw {
    std::int32_t idom;
    std::int32_t iy;
    std::int32_t iv[32];
  };
  bool Ready() const { return idom_ > 0 && iy_ != 0; }
  Raw GetRaw() const {
    Raw raw{idom_, iy_, {}};
    for (int j = 0; j < 32; ++j) raw.iv[j] = iv_[j];
    return raw;
  }
  void SetRaw(const Raw& raw) {
    idom_ = raw.idom;
    iy_ = raw.iy;
    for (int j = 0; j < 32; ++j) iv_[j] = raw.iv[j];
  }

  // One congruential step, 16807 * state mod (2^31 - 1), by Schrage's method
  // in 32-bit arithmetic. Exact for every state in 0 ... 2^31 - 1; it also
  // defines the step from -2^31, the one negative state the table building
  // can start from.
  static std::int32_t SchrageStep(std::int32_t state) {
    const std::int32_t k = state / 127773;
    state = 16807 * (state - k * 127773) - 2836 * k;
    if (state < 0) state += 2147483647;
    return state;
  }
  // The same step for a state in 0 ... 2^31 - 1 by a 64-bit product folded
  // modulo 2^31 - 1 (2^31 = 1 mod 2^31 - 1): the same value as SchrageStep
  // there, without a division.
  static std::int32_t FastStep(std::int32_t state) {
    std::uint64_t x = 16807u * static_cast<std::uint64_t>(static_cast<std::uint32_t>(state));
    x = (x & 0x7fffffffu) + (x >> 31);
    if (x >= 0x7fffffffu) x -= 0x7fffffffu;
    return static_cast<std::int32_t>(x);
  }

 private:
  // (Re)builds the shuffle table from the current state and draws.
  float StartAndNext();
  std::int32_t idom_ = 0;  // congruential state
  std::int32_t iy_ = 0;    // last table output; 0 = table not yet built
  std::int32_t iv_[32] = {};
};

inline float RandomGenerator::Next() {
  // A positive state and a built table: the table building has run and every
  // later state lies in 1 ... 2^31 - 2, where the fast step is exact.
  if (__builtin_expect(!Ready(), 0)) return StartAndNext();
  idom_ = FastStep(idom_);
  // iy_ is positive here, so the division by 67108864 is a shift.
  const int j = static_cast<int>(static_cast<std::uint32_t>(iy_) >> 26);
  iy_ = iv_[j];
  iv_[j] = idom_;
  return ToUnit(iy_);
}

template <class Sink>
void RandomGenerator::Generate(int count, Sink&& sink) {
  GenerateRaw(count, [&sink](std::int32_t iy) { sink(ToUnit(iy)); });
}

template <class Sink>
void RandomGenerator::GenerateRaw(int count, Sink&& sink) {
  // Until the table is built (or after a seed that leads to state 0) the
  // ordinary draw runs; once the state is positive and the table built, every
  // state and table entry stays in 1 ... 2^31 - 2 and no check is needed.
  while (count > 0 && !Ready()) {
    StartAndNext();  // leaves its output in iy_
    sink(iy_);
    --count;
  }
  std::int32_t idom = idom_;
  std::int32_t iy = iy_;
  // The state's chain keeps the folded product unreduced, below
  // 2^31 + 2^15 (16807 times that still folds below it) and congruent to the
  // state; the reduced state, one subtraction away, is what the table and
  // FastStep see, so the values are the same.
  std::uint64_t folded = static_cast<std::uint32_t>(idom);
  for (int k = 0; k < count; ++k) {
    const std::uint64_t x = 16807u * folded;
    folded = (x & 0x7fffffffu) + (x >> 31);
    idom = static_cast<std::int32_t>(folded >= 0x7fffffffu ? folded - 0x7fffffffu : folded);
    const int j = static_cast<int>(static_cast<std::uint32_t>(iy) >> 26);
    iy = iv_[j];
    iv_[j] = idom;
    sink(iy);
  }
  idom_ = idom;
  iy_ = iy;
}

// Next() * x in single precision; truncate toward zero for an index 0..x-1.
inline float Scaled(RandomGenerator& random, float x) { return random.Next() * x; }

// The seed of the randomised analyses that seed from the clock: a fixed
// seed (the -seed option) when one is set, else time(NULL).
class SeedSwitch {
 public:
  long ClockSeed() const;
  void SetFixedSeed(long seed) {
    fixed_ = true;
    seed_ = seed;
  }
  void ClearFixedSeed() { fixed_ = false; }
  bool HasFixedSeed() const { return fixed_; }

 private:
  bool fixed_ = false;
  long seed_ = 0;
};

// The drawing state of a session: the one generator every randomised
// analysis draws from and the seed switch. A front end owns one for the
// whole session and lends it to every data set it loads, so that the draws
// continue from run to run as one sequence.
struct DrawState {
  RandomGenerator random;
  SeedSwitch seed;
  // Seeds the generator for a randomised analysis from the seed switch.
  void SeedFromClock() { random.Seed(seed.ClockSeed()); }
};

// The seed of one run: while it exists, the switch gives one value for the
// whole run, the fixed seed or the clock read once at its start, so that
// "-seed" with that value repeats the run. The switch is as before at its end.
class RunSeed {
 public:
  explicit RunSeed(SeedSwitch& seeds) : seeds_(seeds), seed_(seeds.ClockSeed()), fromClock_(!seeds.HasFixedSeed()) {
    if (fromClock_) seeds_.SetFixedSeed(seed_);
  }
  ~RunSeed() {
    if (fromClock_) seeds_.ClearFixedSeed();
  }
  RunSeed(const RunSeed&) = delete;
  RunSeed& operator=(const RunSeed&) = delete;
  long seed() const { return seed_; }
  bool fromClock() const { return fromClock_; }

 private:
  SeedSwitch& seeds_;
  long seed_;
  bool fromClock_;
};

}  // namespace qvl
