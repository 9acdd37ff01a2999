// The one random generator of the program: Park-Miller minimal standard
// (multiplier 16807, modulus 2^31-1, Schrage's method) with a 32-entry
// Bays-Durham shuffle. Every randomised analysis draws from it, so that a
// given seed reproduces a whole run.
#pragma once

#include <cstdint>

namespace qvl {

// State of the generator. One process-wide instance serves the program
// (see GlobalGenerator()); tests may build their own.
class RandomGenerator {
 public:
  // Sets the congruential state; the shuffle table is rebuilt on the next draw.
  void Seed(long seed);
  // Next value, strictly between 0 and 1 (single precision).
  float Next();

 private:
  void Step();
  std::int32_t idom_ = 0;  // congruential state
  std::int32_t iy_ = 0;    // last table output; 0 = table not yet built
  std::int32_t iv_[32] = {};
};

// The process-wide generator behind rand2/random2/srand2.
RandomGenerator& GlobalGenerator();

// Seed used where the design seeds from the clock: the fixed seed given on
// the command line (-seed N) when there is one, else time(NULL).
long ClockSeed();
// Fixes the seed returned by ClockSeed (the -seed option).
void SetFixedSeed(long seed);
// Forgets a fixed seed; ClockSeed returns the clock again.
void ClearFixedSeed();

}  // namespace qvl

// Seeds the process-wide generator.
void srand2(long seed);
// Next uniform value in (0, 1).
float rand2();
// rand2() * x in single precision; truncate toward zero for an index 0..x-1.
float random2(float x);
// rand2(), the draw of random discarding.
float InternRand();
// Seeds the generator for a randomised analysis: srand2(qvl::ClockSeed()).
void InternStartRDGen();
