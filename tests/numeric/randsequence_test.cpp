// The inlined generator against a plain Schrage/Bays-Durham generator written
// out here step by step: the same values for long runs from many seeds,
// including the seeds the table building treats specially.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numeric/randsci.h"

namespace {

// Park-Miller with Schrage's method and a 32-entry shuffle, as plainly as it
// can be written.
class PlainGenerator {
 public:
  void Seed(long seed) {
    idom_ = static_cast<std::int32_t>(seed);
    iy_ = 0;
  }
  float Next() {
    if (idom_ <= 0 || iy_ == 0) {
      if (idom_ == 0)
        idom_ = 1;
      else if (idom_ < 0)
        idom_ = static_cast<std::int32_t>(-static_cast<std::int64_t>(idom_));  // -2^31 wraps to itself
      for (int j = 39; j >= 0; --j) {
        Step();
        if (j < 32) iv_[j] = idom_;
      }
      iy_ = iv_[0];
    }
    Step();
    const int j = iy_ / 67108864;
    iy_ = iv_[j];
    iv_[j] = idom_;
    const float r = static_cast<float>(iy_ * (1.0 / 2147483647.0));
    if (static_cast<double>(r) > 0.99999988) return 0.99999988079071044921875f;
    return r;
  }

 private:
  void Step() {
    const std::int32_t k = idom_ / 127773;
    idom_ = 16807 * (idom_ - k * 127773) - 2836 * k;
    if (idom_ < 0) idom_ += 2147483647;
  }
  std::int32_t idom_ = 0;
  std::int32_t iy_ = 0;
  std::int32_t iv_[32] = {};
};

TEST(RandomSequence, TenMillionDrawsEqualThePlainGenerator) {
  const long seeds[] = {
      1,
      2,
      5,
      -5,
      0,
      12345,
      1766000000L,
      2147483646L,
      2147483647L,  // the modulus: state 0 after the first draw, the table rebuilt from 1 on the second
      -2147483647L,
      -2147483648L,
      4294967297L,
      127773,
      16807};
  for (long seed : seeds) {
    qvl::RandomGenerator fast;
    PlainGenerator plain;
    fast.Seed(seed);
    plain.Seed(seed);
    const int draws = (seed == 1 || seed == 1766000000L || seed == -2147483648L) ? 10000000 : 1000000;
    std::vector<float> expected;
    expected.reserve(static_cast<std::size_t>(draws));
    for (int i = 0; i < draws; ++i) {
      expected.push_back(plain.Next());
      const float got = fast.Next();
      ASSERT_EQ(got, expected.back()) << "seed " << seed << ", draw " << i;
    }
    // The same run in one batch: long enough for the batch loop's state to
    // meet the modulus itself (its one reduction) many times.
    qvl::RandomGenerator batch;
    batch.Seed(seed);
    int i = 0;
    bool same = true;
    batch.Generate(draws, [&](float v) { same = same && v == expected[static_cast<std::size_t>(i++)]; });
    EXPECT_EQ(i, draws);
    EXPECT_TRUE(same) << "seed " << seed;
  }
}

// The whole state carries a generator over: Ready() tells whether the table
// is built and the state positive, and a copy made with GetRaw/SetRaw goes
// on with the same draws.
TEST(RandomSequence, RawStateCarriesTheSequence) {
  qvl::RandomGenerator a;
  a.Seed(2147483647L);
  EXPECT_FALSE(a.Ready());
  a.Next();
  EXPECT_FALSE(a.Ready());  // state 0: the next draw rebuilds the table
  a.Next();
  EXPECT_TRUE(a.Ready());
  a.Seed(31);
  EXPECT_FALSE(a.Ready());
  for (int i = 0; i < 500; ++i) a.Next();
  qvl::RandomGenerator b;
  b.Seed(8);
  b.SetRaw(a.GetRaw());
  EXPECT_TRUE(b.Ready());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(b.Next(), a.Next()) << i;
}

TEST(RandomSequence, ReseedingInTheMiddleMatches) {
  qvl::RandomGenerator fast;
  PlainGenerator plain;
  for (int round = 0; round < 50; ++round) {
    const long seed = round * 7919L - 100;
    fast.Seed(seed);
    plain.Seed(seed);
    for (int i = 0; i < 1000 + round; ++i) ASSERT_EQ(fast.Next(), plain.Next()) << round << " " << i;
  }
}

TEST(RandomSequence, FastStepEqualsSchrageStep) {
  // Edges of the state range and a spread of states across it.
  std::vector<std::int32_t> states = {0,    1,          2,          16807,      127772,     127773,    127774,
                                      2836, 1073741823, 1073741824, 2147483645, 2147483646, 2147483647};
  for (std::int64_t s = 1; s < 2147483647; s += 2147483647 / 3000000) states.push_back(static_cast<std::int32_t>(s));
  for (std::int32_t q = 1; q < 40; ++q) {
    states.push_back(q * 127773 - 1);
    states.push_back(q * 127773);
    states.push_back(q * 127773 + 1);
  }
  for (std::int32_t s : states)
    ASSERT_EQ(qvl::RandomGenerator::FastStep(s), qvl::RandomGenerator::SchrageStep(s)) << "state " << s;
  // From -2^31 the table building takes Schrage's step, which lands in range.
  EXPECT_EQ(qvl::RandomGenerator::SchrageStep(INT32_MIN), 2147483647 - 16807);
}

TEST(RandomSequence, GenerateGivesTheDrawsOfNext) {
  const long seeds[] = {1, -5, 0, 2147483647L, -2147483648L, 987654321};
  for (long seed : seeds) {
    qvl::RandomGenerator batch;
    PlainGenerator plain;
    batch.Seed(seed);
    plain.Seed(seed);
    // Runs of varied length, starting with the one that builds the table
    // (37 draws, so that the building loop of the batch goes on past it).
    for (int run = 0; run < 3000; ++run) {
      const int count = (run * 37 + 37) % 101;
      std::vector<float> got;
      batch.Generate(count, [&got](float v) { got.push_back(v); });
      ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], plain.Next()) << seed << " " << run;
      // Interleaved single draws continue the same sequence.
      ASSERT_EQ(batch.Next(), plain.Next());
    }
  }
}

TEST(RandomSequence, ToUnitEqualsTheLimitTest) {
  auto plainUnit = [](std::int32_t iy) {
    const float r = static_cast<float>(iy * (1.0 / 2147483647.0));
    if (static_cast<double>(r) > 0.99999988) return 0.99999988079071044921875f;
    return r;
  };
  // Every output near the upper limit, and a spread over the rest.
  for (std::int32_t iy = 2147483646; iy > 2147483646 - (1 << 22); --iy)
    ASSERT_EQ(qvl::RandomGenerator::ToUnit(iy), plainUnit(iy)) << iy;
  for (std::int32_t iy = 1; iy < 2147483647 - 977; iy += 977)
    ASSERT_EQ(qvl::RandomGenerator::ToUnit(iy), plainUnit(iy)) << iy;
}

TEST(RandomSequence, SessionDrawFollowsItsSeed) {
  PlainGenerator plain;
  qvl::DrawState draws;
  draws.random.Seed(99);
  plain.Seed(99);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(draws.random.Next(), plain.Next());
  plain.Seed(42);
  draws.seed.SetFixedSeed(42);
  draws.SeedFromClock();
  for (int i = 0; i < 1000; ++i) {
    const float x = plain.Next() * 37.0f;
    ASSERT_EQ(qvl::Scaled(draws.random, 37.0f), x);
    ASSERT_EQ(draws.random.Next(), plain.Next());
  }
}

}  // namespace
