/*
 * Checks ThetaSMM and CalcNumberAllelesExp against tables of worked values, including the inputs
 * for which they return negative codes instead of a result.
 */
#include <gtest/gtest.h>

#include "stats/expalleles.h"

namespace {

TEST(ThetaSMM, WorkedValues) {
  struct Case {
    long double H;
    int E;
    double theta;
  };
  // The ordinary rows follow theta = 0.5 * (1 / (1 - H)^2 - 1): H = 0.5 gives 0.5 * (4 - 1) = 1.5.
  const Case cases[] = {
      {0.5L, 10, 1.5},
      {0.75L, 10, 7.5},
      // Monomorphic: H' = 2/11.
      {0.0L, 10, 0.5 * ((11.0 / 9) * (11.0 / 9) - 1)},
      // All different: x = 2/110.
      {1.0L, 10, 1512.0},
      {-1.0L, 10, -1},
      // A monomorphic sample of one effective chromosome has no finite theta.
      {0.0L, 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(qvl::ThetaSMM(c.H, c.E)), c.theta, 1e-9) << c.H << " " << c.E;
}

TEST(CalcNumberAllelesExp, WorkedValues) {
  struct Case {
    int n;
    long double H;
    int result;
    double smm, iam;
  };
  const Case cases[] = {
      {10, 0.5L, 0, 2.654495, 2.928968},
      {10, 0.999995L, 0, 10, 10},
      {10, 0.0L, 0, 1, 1},
      {1, 0.5L, -1, -1, -1},
      {0, 0.5L, -1, -1, -1},
      {10, -1.0L, -2, -1, -1},
  };
  // Both outputs start at 0, so the -1 rows also prove that a rejected input overwrites them.
  for (const Case& c : cases) {
    long double smm = 0, iam = 0;
    EXPECT_EQ(CalcNumberAllelesExp(smm, iam, c.n, c.H), c.result);
    EXPECT_NEAR(static_cast<double>(smm), c.smm, 5e-7) << c.n << " " << c.H;
    EXPECT_NEAR(static_cast<double>(iam), c.iam, 5e-7) << c.n << " " << c.H;
  }
}

}  // namespace
