// The locus step, the safe file names and the fast number formatting.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/locusstep.h"
#include "output/safename.h"
#include "output/textappend.h"

namespace {

TEST(LocusStep, Examples) {
  struct Case {
    std::vector<int> sizes;
    int repeat;
    int step;
  };
  const Case cases[] = {
      {{101, 103, 105, 109}, 2, 2},   // gaps 2, 2, 4
      {{101, 103, 105, 109}, -1, 2},  // the same without a repeat unit
      {{100, 103, 109}, -1, 3},       // gaps 3, 6
      {{100, 104, 106}, 4, 2},        // 2 divides neither 4 nor h = 4: largest divisor below 4
      {{100, 104, 109}, -1, 1},       // gap 5 after h = 4: no divisor of 5 below 4
      {{100, 106, 110}, -1, 4},       // a gap 4 below h = 6 is kept as it is
      {{120, 126}, 3, 3},             // one gap 6; the step is bounded by the repeat unit
      {{120, 122, 126}, 3, 2},
      {{100, 120}, -1, 20},
      {{100, 20100}, -1, 10000},  // a first gap above 10000 leaves h at 10000
      // Fewer than two sizes: the repeat unit when known, else 1 (never 0).
      {{150}, 4, 4},
      {{150}, -1, 1},
      {{}, 0, 1},
      {{}, 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvl::LocusStep(c.sizes, c.repeat), c.step)
        << "first size " << (c.sizes.empty() ? -1 : c.sizes[0]) << " repeat " << c.repeat;
  }
}

TEST(LocusStep, LargestDivisorBelow) {
  EXPECT_EQ(qvl::LargestDivisorBelow(2, 4), 2);
  EXPECT_EQ(qvl::LargestDivisorBelow(12, 12), 6);
  EXPECT_EQ(qvl::LargestDivisorBelow(7, 7), 1);
  EXPECT_EQ(qvl::LargestDivisorBelow(6, 2), 1);  // m - 1 < 2
}

TEST(SafeFileName, PathCharactersReplacedOthersKept) {
  EXPECT_EQ(qvl::SafeFileName("PopA"), "PopA");
  EXPECT_EQ(qvl::SafeFileName("Pop A.1"), "Pop A.1");
  EXPECT_EQ(qvl::SafeFileName("a/b"), "a_b");
  EXPECT_EQ(qvl::SafeFileName("../../etc"), ".._.._etc");
  EXPECT_EQ(qvl::SafeFileName("/abs"), "_abs");
  EXPECT_EQ(qvl::SafeFileName("win\\dir"), "win_dir");
  EXPECT_EQ(qvl::SafeFileName("."), "_");
  EXPECT_EQ(qvl::SafeFileName(".."), "__");
  EXPECT_EQ(qvl::SafeFileName("..."), "...");
}

// The appenders write what the printf conversions write.
TEST(TextAppend, MatchesPrintf) {
  char buf[128];
  for (long v : {0L, 7L, -1L, -9L, 42L, 99L, 100L, 123456789L, -2147483647L, LONG_MAX, LONG_MIN}) {
    std::string s;
    qvl::AppendInt(s, v);
    std::snprintf(buf, sizeof buf, "%ld", v);
    EXPECT_EQ(s, buf);
    for (int digits : {1, 2, 3, 4}) {
      s.clear();
      qvl::AppendZeroPadded(s, v, digits);
      std::snprintf(buf, sizeof buf, "%.*ld", digits, v);
      EXPECT_EQ(s, buf) << v << " " << digits;
      char put[32];
      char* end = qvl::PutInt(put, v, digits);
      EXPECT_EQ(std::string(put, end), buf) << v << " " << digits;
    }
  }
  const double values[] = {0.0,
                           1.0,
                           0.5,
                           0.0078125,
                           0.0000005,
                           0.0000015,
                           0.0000025,
                           1.0 / 3,
                           2.0 / 3,
                           0.999999499999,
                           0.9999995,
                           12345.6789125,
                           20.0 / 19 * 40 / 441,
                           1e9,
                           3.5e12,
                           -0.25,
                           -1.0,
                           100.0,
                           999999.9999995};
  for (double v : values) {
    std::string s;
    qvl::AppendFixed6(s, v);
    std::snprintf(buf, sizeof buf, "%f", v);
    EXPECT_EQ(s, buf) << v;
  }
  // Many fractions of small denominators, as heterozygosities and variances are.
  for (int den = 1; den <= 400; ++den) {
    for (int num = 0; num <= 2 * den; ++num) {
      const double v = static_cast<double>(num) / den * 1.5;
      std::string s;
      qvl::AppendFixed6(s, v);
      std::snprintf(buf, sizeof buf, "%f", v);
      ASSERT_EQ(s, buf) << num << "/" << den;
    }
  }
}

}  // namespace
