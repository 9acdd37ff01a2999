// Random streams of their own for the analyses that came after the design's
// generator (randsci.h): each analysis draws from a stream named after it
// and seeded from the run's seed, and may split it into numbered
// sub-streams (one per table, pair or chain), so that neither the draws of
// the design's generator nor those of any other analysis move, and a result
// does not depend on which thread evaluates which sub-stream.
//
// The generator is xoshiro256** (Blackman and Vigna 2018), its state filled
// by SplitMix64 from the seed, the stream name and the sub-stream number.
#pragma once

#include <cstdint>

namespace qvl {

// A stable 64-bit code of a stream name (FNV-1a).
constexpr std::uint64_t StreamCode(const char* name) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (; *name != '\0'; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 0x100000001b3ull;
  return h;
}

class StreamRandom {
 public:
  // The sub-stream `sub` of the stream `name` for the run seed `seed`.
  StreamRandom(long seed, const char* name, std::uint64_t sub = 0) {
    std::uint64_t x = static_cast<std::uint64_t>(seed) ^ StreamCode(name);
    x = Mix(x) ^ sub;
    for (std::uint64_t& word : s_) word = Mix(x);
  }

  // The next 64 random bits.
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // A uniform value in [0, 1) with 53 random bits.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  // A uniform whole number in 0 ... n - 1 (n >= 1), without bias (Lemire 2019).
  std::uint32_t Below(std::uint32_t n) {
    std::uint64_t m = (Next() >> 32) * n;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < n) {
      const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
      while (low < threshold) {
        m = (Next() >> 32) * n;
        low = static_cast<std::uint32_t>(m);
      }
    }
    return static_cast<std::uint32_t>(m >> 32);
  }

 private:
  // One SplitMix64 step of the state x, returning its output.
  static std::uint64_t Mix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  std::uint64_t s_[4];
};

}  // namespace qvl
