/*
 * Pins down the numeric helpers: the seeded random generator, the cached factorials and the
 * ascending order used for sorting. Draw sequences are compared exactly, because results that
 * depend on a seed change as soon as one draw differs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "numeric/cfactorial.h"
#include "numeric/ordering.h"
#include "numeric/randsci.h"

namespace {

std::vector<float> Draw(qvl::RandomGenerator& g, int n) {
  std::vector<float> values;
  // Each call advances the caller's generator by n draws.
  for (int i = 0; i < n; ++i) values.push_back(g.Next());
  return values;
}

TEST(RandomGenerator, UnseededStartsAsSeedOne) {
  qvl::RandomGenerator fresh;
  qvl::RandomGenerator one;
  one.Seed(1);
  EXPECT_EQ(Draw(fresh, 100), Draw(one, 100));
}

TEST(RandomGenerator, NegativeSeedActsAsItsAbsoluteValue) {
  qvl::RandomGenerator a;
  qvl::RandomGenerator b;
  a.Seed(-5);
  b.Seed(5);
  EXPECT_EQ(Draw(a, 100), Draw(b, 100));
}

TEST(RandomGenerator, FirstValuesOfSeedOneMatchTheMinimalStandard) {
  // With seed 1 the table is filled from states 16807^1..^40 (mod 2^31-1);
  // the first output is iv[0] = state after 40 steps... reproduced here
  // independently with 64-bit arithmetic.
  std::int64_t state = 1;
  std::int64_t table[32];
  // The first eight states, j from 39 to 32, only warm up the generator; the other 32 fill the
  // table from the top down.
  for (int j = 39; j >= 0; --j) {
    state = state * 16807 % 2147483647;
    if (j < 32) table[j] = state;
  }
  std::int64_t iy = table[0];
  qvl::RandomGenerator g;
  g.Seed(1);
  for (int i = 0; i < 1000; ++i) {
    state = state * 16807 % 2147483647;
    // 67108864 is 2^26, so a state below 2^31 - 1 gives a slot from 0 to 31. The slot's old value
    // is the output and the new state takes its place.
    int j = static_cast<int>(iy / 67108864);
    iy = table[j];
    table[j] = state;
    float expected = static_cast<float>(iy * (1.0 / 2147483647.0));
    // The largest states would round to 1.0f when converted to float; the cap keeps the result
    // below 1.
    if (expected > 0.99999988) expected = 0.99999988079071044921875f;
    ASSERT_EQ(g.Next(), expected) << "draw " << i;
  }
}

TEST(RandomGenerator, ValuesStayInsideTheOpenInterval) {
  qvl::RandomGenerator g;
  g.Seed(12345);
  for (int i = 0; i < 200000; ++i) {
    float v = g.Next();
    ASSERT_GT(v, 0.0f);
    ASSERT_LT(v, 1.0f);
    // This is the usual way to pick one of ten items; a value of 1.0 would give index 10, past the
    // end.
    ASSERT_LT(static_cast<int>(v * 10.0f), 10);
  }
}

TEST(RandomGenerator, FixedSeedReplacesTheClock) {
  qvl::DrawState draws;
  draws.seed.SetFixedSeed(777);
  EXPECT_EQ(draws.seed.ClockSeed(), 777);
  draws.SeedFromClock();
  float first = draws.random.Next();
  qvl::RandomGenerator fresh;
  fresh.Seed(777);
  EXPECT_EQ(fresh.Next(), first);
  draws.seed.ClearFixedSeed();
  const long before = static_cast<long>(std::time(nullptr));
  const long clock = draws.seed.ClockSeed();
  // The clock may tick between the calls, so the seed is bracketed by two readings instead of
  // compared with one.
  EXPECT_GE(clock, before);
  EXPECT_LE(clock, static_cast<long>(std::time(nullptr)));
}

TEST(Factorial, TableValuesAndSentinels) {
  CFactorial f;
  EXPECT_EQ(f.calc(0), 1.0L);
  EXPECT_EQ(f.calc(1), 1.0L);
  EXPECT_EQ(f.calc(5), 120.0L);
  EXPECT_TRUE(std::isfinite(static_cast<double>(f.calc(125))));
  // 125 is the largest argument answered; above it the result is -2, below zero it is -1.
  EXPECT_EQ(f.calc(126), -2.0L);
  EXPECT_EQ(f.calc(-1), -1.0L);
}

TEST(Factorial, TableGrowsOnlyOnDemand) {
  CFactorial f;
  f.calc(10);
  // Entries 0! to 10! make 11. A smaller argument is then read from the table without changing its
  // size.
  EXPECT_EQ(f.size(), 11u);
  EXPECT_EQ(f.calc(7), 5040.0L);
  EXPECT_EQ(f.size(), 11u);
  EXPECT_EQ(f.calc(12), 479001600.0L);
  EXPECT_EQ(f.size(), 13u);
}

TEST(Factorial, Range) {
  CFactorial f;
  // The product runs from a up to b, so 4 * 5 * 6 = 120. With b below a just a itself is returned,
  // as for 7 and 3.
  struct Case {
    long a, b;
    long double expected;
  } cases[] = {{4, 6, 120}, {6, 6, 6}, {7, 3, 7}, {0, 9, 0}};
  for (const Case& c : cases) EXPECT_EQ(f.Range(c.a, c.b), c.expected) << c.a << ".." << c.b;
}

}  // namespace

// The program's one ascending order: three-way results for integers and
// doubles (a NaN compares as "greater" both ways, so a sort by it cannot
// leave the array), and the qsort by it.
TEST(Ordering, CompareAscendingAndSortAscending) {
  EXPECT_EQ(qvl::CompareAscending(1, 2), -1);
  EXPECT_EQ(qvl::CompareAscending(2, 2), 0);
  EXPECT_EQ(qvl::CompareAscending(3, 2), 1);
  const double nan = std::nan("");
  EXPECT_EQ(qvl::CompareAscending(nan, 1.0), 1);
  EXPECT_EQ(qvl::CompareAscending(1.0, nan), 1);
  EXPECT_EQ(qvl::CompareAscending(-0.0, 0.0), 0);
  // The extreme values catch a comparison by subtraction, which would overflow for the smallest
  // integer against 5.
  std::int32_t ints[] = {5, -3, 7, 0, -3, 2147483647, -2147483647 - 1};
  qvl::SortAscending(ints, 7);
  EXPECT_EQ(std::vector<std::int32_t>(ints, ints + 7),
            (std::vector<std::int32_t>{-2147483647 - 1, -3, -3, 0, 5, 7, 2147483647}));
  double doubles[] = {0.5, -1.25, 3.0, 0.5, -7.0};
  qvl::SortAscending(doubles, 5);
  EXPECT_EQ(std::vector<double>(doubles, doubles + 5), (std::vector<double>{-7.0, -1.25, 0.5, 0.5, 3.0}));
}
