// Exact fractions: products beyond 64 bits, signs, and comparisons that
// doubles get wrong.
#include <gtest/gtest.h>

#include <cstdint>

#include "numeric/exactfraction.h"

namespace {

using qvl::BigInt;
using qvl::Fraction;

TEST(BigInt, ArithmeticBeyondSixtyFourBits) {
  const BigInt big = BigInt(INT64_MAX) * BigInt(INT64_MAX);  // (2^63 - 1)^2
  // (2^63 - 1)^2 - (2^63 - 2) 2^63 = 2^63 - 1... written as a difference of
  // two products that agree in their top 64 bits.
  const BigInt other = BigInt(INT64_MAX - 1) * BigInt(INT64_MAX) + BigInt(INT64_MAX);
  EXPECT_EQ(0, Compare(big, other));
  EXPECT_EQ(1, Compare(big + BigInt(1), other));
  EXPECT_EQ(-1, Compare(-big, BigInt(0)));
  EXPECT_EQ(0, (big - other).Sign());
  EXPECT_EQ(-1, Compare(BigInt(INT64_MIN), BigInt(INT64_MIN + 1)));
  EXPECT_EQ(0, Compare(BigInt(INT64_MIN) * BigInt(-1) - BigInt(1), BigInt(INT64_MAX)));
  EXPECT_EQ(0, Compare(BigInt(-7) * BigInt(6), BigInt(-42)));
  EXPECT_EQ(0, Compare(BigInt(-7) * BigInt(-6), BigInt(42)));
  EXPECT_EQ(0, (BigInt(5) + BigInt(-5)).Sign());
}

TEST(Fraction, ComparesWhereDoublesRoundApart) {
  // 1/10 + 2/10 is 3/10 exactly; the doubles differ.
  ASSERT_NE(0.1 + 0.2, 0.3);
  EXPECT_EQ(0, Compare(Fraction(1) / Fraction(10) + Fraction(2) / Fraction(10), Fraction(3) / Fraction(10)));
  // Negative denominators and unreduced forms.
  EXPECT_EQ(0, Compare(Fraction(BigInt(3), BigInt(-6)), Fraction(BigInt(-1), BigInt(2))));
  EXPECT_EQ(1, Compare(Fraction(BigInt(-1), BigInt(-3)), Fraction(BigInt(1), BigInt(4))));
  EXPECT_EQ(-1, Compare(Fraction(BigInt(1), BigInt(-3)), Fraction(BigInt(-1), BigInt(4))));
  EXPECT_EQ(-1, (Fraction(2) - Fraction(3)).Sign());
  // 1/3 taken three times is 1; (1/3) (3/1) too.
  const Fraction third = Fraction(1) / Fraction(3);
  EXPECT_EQ(0, Compare(third + third + third, Fraction(1)));
  EXPECT_EQ(0, Compare(third * Fraction(3), Fraction(1)));
}

}  // namespace
