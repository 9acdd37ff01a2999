// The text cells against the C library's own "%f": random doubles of every
// magnitude, values at and next to the rounding ties of the sixth decimal,
// integers, negative values, subnormal numbers, huge and non-finite values.
// The random values are drawn in strata (every binary exponent, every power
// of ten, every bit length of the tie numerators) with the same number of
// draws each, and every stratum also gets its boundary values, so that a
// fault confined to one magnitude is met by a few thousand values of it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "output/textcells.h"

namespace {

// A small 64-bit generator for test values (splitmix64).
struct Bits {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }
};

double FromBits(std::uint64_t bits) {
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Compares AppendFixed and PutFixed with snprintf("%f") for one value;
// counts and reports the first few differences.
class Checker {
 public:
  void Check(double v) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%f", v);
    out_.clear();
    qvl::AppendFixed(out_, v);
    char raw[qvl::kMaxFixedText + 8];
    const char* end = qvl::PutFixed(raw, v);
    const std::string put(raw, static_cast<std::size_t>(end - raw));
    ++checked_;
    if (out_ != expected || put != expected) {
      if (++failures_ <= 10)
        ADD_FAILURE() << "value " << std::hexfloat << v << ": \"" << out_ << "\" / \"" << put << "\", printf \""
                      << expected << "\"";
    }
  }
  long checked() const { return checked_; }
  long failures() const { return failures_; }

 private:
  std::string out_;
  long checked_ = 0;
  long failures_ = 0;
};

TEST(AppendFixed, RandomDoublesOfEveryMagnitude) {
  Checker c;
  Bits bits{1};
  // Every binary exponent from far below a millionth to 2^60: random
  // mantissas of both signs, and the smallest and largest mantissa.
  constexpr std::uint64_t kMantissa = 0x000fffffffffffffull;
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  for (std::uint64_t exponent = 1023 - 40; exponent <= 1023 + 60; ++exponent) {
    for (int i = 0; i < 6000; ++i) c.Check(FromBits((bits.Next() & (kMantissa | kSign)) | (exponent << 52)));
    for (std::uint64_t sign : {std::uint64_t{0}, kSign})
      for (std::uint64_t mantissa : {std::uint64_t{0}, std::uint64_t{1}, kMantissa - 1, kMantissa})
        c.Check(FromBits(sign | (exponent << 52) | mantissa));
  }
  // Every power of ten from 10^-8 to 10^13: uniform values below it, both
  // signs, and the values next to it.
  for (int power = -8; power <= 13; ++power) {
    const double scale = std::pow(10.0, power);
    for (int i = 0; i < 8000; ++i) {
      const double v = bits.Unit() * scale;
      c.Check(i % 2 ? -v : v);
    }
    double v = scale;
    for (int s = 0; s < 4; ++s) v = std::nextafter(v, 0.0);
    for (int s = 0; s < 9; ++s, v = std::nextafter(v, INFINITY)) {
      c.Check(v);
      c.Check(-v);
    }
  }
  // Any bit pattern at all (mostly huge or tiny, some infinite or NaN).
  for (int i = 0; i < 20000; ++i) c.Check(FromBits(bits.Next()));
  EXPECT_EQ(c.failures(), 0) << "of " << c.checked();
}

TEST(AppendFixed, ValuesAtAndNextToRoundingTies) {
  Checker c;
  Bits bits{2};
  // The double nearest to (k + 0.5) / 10^6 and its neighbours, for k of
  // every bit length up to 44 (random ones, and the largest of the length).
  auto nearTie = [&c](std::uint64_t k) {
    double v = (static_cast<double>(k) + 0.5) / 1e6;
    for (int s = 0; s < 3; ++s) v = std::nextafter(v, 0.0);
    for (int s = 0; s < 7; ++s) {
      c.Check(v);
      v = std::nextafter(v, INFINITY);
    }
  };
  for (int length = 0; length <= 44; ++length) {
    const std::uint64_t top = length == 0 ? 0 : 1ull << (length - 1);
    for (int i = 0; i < 3000; ++i) nearTie(top | (length < 2 ? 0 : bits.Next() >> (65 - length)));
    nearTie(length == 0 ? 0 : (top << 1) - 1);
  }
  // Exact ties: odd multiples of 2^-7 ... 2^-12 have a 5 right after the
  // sixth decimal, or further digits that decide the rounding. Every k near
  // zero, then k of every bit length up to 19 with both signs.
  for (int shift = 7; shift <= 12; ++shift) {
    for (std::int64_t k = -5000; k <= 5000; ++k) c.Check(std::ldexp(static_cast<double>(k), -shift));
    for (int length = 13; length <= 19; ++length)
      for (int i = 0; i < 3000; ++i) {
        const std::int64_t k = static_cast<std::int64_t>((1ull << (length - 1)) | (bits.Next() >> (65 - length)));
        c.Check(std::ldexp(static_cast<double>(i % 2 ? -k : k), -shift));
      }
    c.Check(std::ldexp(300000.0, -shift));
    c.Check(std::ldexp(-300000.0, -shift));
  }
  // Exact ties with a large integer part: integer parts of every bit length
  // from 24 to 64, each with every one of the seven halving steps.
  for (int cut = 0; cut < 40; ++cut)
    for (int half = 0; half < 7; ++half)
      for (int i = 0; i < 400; ++i) {
        const double whole = static_cast<double>(bits.Next() >> (24 + cut));
        c.Check(whole + 0.5 * std::ldexp(1.0, -half) * (i % 2 ? 1 : -1));
      }
  EXPECT_EQ(c.failures(), 0) << "of " << c.checked();
}

TEST(AppendFixed, IntegersNegativesSubnormalsAndLimits) {
  Checker c;
  Bits bits0{4};
  for (int k = -100000; k <= 100000; ++k) c.Check(k);
  for (int i = 0; i < 100000; ++i) c.Check(static_cast<int>(bits0.Next() % 1000000000));
  for (int k = 0; k <= 100000; ++k) c.Check(k / 1000.0);
  Bits bits{3};
  for (int i = 0; i < 200000; ++i) c.Check(FromBits(bits.Next() & 0x800fffffffffffffull));  // subnormal, both signs
  for (int i = 0; i < 20000; ++i)
    c.Check(std::ldexp(bits.Unit() + 1, 40 + static_cast<int>(bits.Next() % 980)));  // 1e12 and far above
  const double special[] = {0.0,
                            -0.0,
                            DBL_MIN,
                            -DBL_MIN,
                            DBL_TRUE_MIN,
                            DBL_MAX,
                            -DBL_MAX,
                            5e-7,
                            4.999999e-7,
                            -5e-7,
                            1e12,
                            -1e12,
                            1e12 - 1e-4,
                            999999999999.9999,
                            4294967296.0,
                            4294967295.999999,
                            0.9999995,
                            0.9999994999,
                            1.0000005,
                            2.5e-6,
                            0.1,
                            0.7,
                            123456.1234565,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double v : special) {
    c.Check(v);
    c.Check(std::nextafter(v, INFINITY));
    c.Check(std::nextafter(v, -INFINITY));
  }
  EXPECT_EQ(c.failures(), 0) << "of " << c.checked();
}

TEST(AppendFixed, AppendsToWhatIsThere) {
  std::string out = "x\t";
  qvl::AppendFixed(out, 0.25);
  out += '\t';
  qvl::AppendFixed(out, -3);
  EXPECT_EQ(out, "x\t0.250000\t-3.000000");
}

// The cache of repeated cells: values repeated, values whose entries
// collide, zero (the value every entry starts with) and its negative, and
// texts too long to keep, each checked against printf.
TEST(FixedTextCache, SameTextAsPrintf) {
  qvl::FixedTextCache cache;
  Bits bits{11};
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                0.5,
                                -1.0,
                                1e300,
                                -1e300,
                                123456789.25,
                                12345678.25,
                                1e14 + 0.5,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (int i = 0; i < 20000; ++i) values.push_back(static_cast<int>(bits.Next() % 40) / 37.0);  // repeats
  for (int i = 0; i < 20000; ++i) values.push_back(bits.Unit() * 1000);                         // mostly new
  long failures = 0;
  for (int round = 0; round < 2; ++round)
    for (double v : values) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%f", v);
      char raw[qvl::kMaxFixedText + 8];
      const std::string put(raw, static_cast<std::size_t>(cache.Put(raw, v) - raw));
      if (put != expected && ++failures <= 10)
        ADD_FAILURE() << "value " << std::hexfloat << v << ": \"" << put << "\", printf \"" << expected << "\"";
    }
  EXPECT_EQ(failures, 0);
  // Whole numbers, small ones from their own table.
  for (int v = -300; v <= 300; ++v) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
    char raw[qvl::kMaxFixedText + 8];
    EXPECT_EQ(std::string(raw, static_cast<std::size_t>(cache.Put(raw, v) - raw)), expected);
  }
}

}  // namespace
