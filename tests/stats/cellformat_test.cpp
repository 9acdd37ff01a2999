#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "stats/cellformat.h"

namespace {

std::string Printf(const char* format, double v) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}

std::string Fixed(double v) {
  std::string s;
  qvl::AppendFixed(s, v);
  return s;
}

// The fast cell text is the C library's "%f" text, for hand-picked values
// (ties such as 1/128, halves of the last decimal, sentinels, large values)
// and for many values spread over the whole range the tables use.
TEST(AppendFixed, MatchesPrintf) {
  const double values[] = {
      0.0,         -0.0,      1.0,       0.5,        1.0 / 128,      3.0 / 128,
      0.0000005,   0.0000015, 0.9999995, 0.99999949, 100.5,          -1.0,
      -0.2,        1e-300,    5e-324,    123456.789, 999999.9999996, 1e11,
      1e12,        1e15,      -1e13,     2.0 / 3,    1512.0,         std::numeric_limits<double>::infinity(),
      std::nan("")};
  for (double v : values) EXPECT_EQ(Fixed(v), Printf("%f", v)) << v;
  std::uint64_t state = 88172645463325252ULL;
  for (int i = 0; i < 200000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
    const double v = std::ldexp(unit, static_cast<int>(state % 60) - 30) * ((state & 1) ? 1 : -1);
    ASSERT_EQ(Fixed(v), Printf("%f", v)) << v;
    // Values with few binary digits hit the exact ties.
    const double tie = static_cast<double>(state % 100000) / 128.0;
    ASSERT_EQ(Fixed(tie), Printf("%f", tie)) << tie;
  }
}

TEST(AppendCells, IntegersAndSentinels) {
  std::string s;
  qvl::AppendInt(s, 0);
  s += ' ';
  qvl::AppendInt(s, -2147483647L - 1);
  s += ' ';
  qvl::AppendIntCell(s, 0, 1);
  qvl::AppendIntCell(s, 7, 1);
  qvl::AppendStat(s, -1.5L);
  qvl::AppendStat(s, 0.25L);
  EXPECT_EQ(s, "0 -2147483648 n.d.\t7\tn.d.\t0.250000\t");
}

}  // namespace
