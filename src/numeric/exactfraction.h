// Exact rational arithmetic for the rare decisions that doubles cannot
// make: a statistic that equals another one as a fraction of integers may
// differ from it in the last bits of its double. Numerator and denominator
// are integers of any length; fractions are not reduced, so they stay
// cheap to build and are meant for a few operations at a time.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qvl {

// Signed integer of any length: sign and magnitude in 32-bit limbs, lowest
// first, without leading zero limbs (zero has none and is never negative).
class BigInt {
 public:
  BigInt() = default;
  BigInt(std::int64_t v);  // NOLINT(google-explicit-constructor): integers convert as they are

  int Sign() const { return limbs_.empty() ? 0 : (negative_ ? -1 : 1); }
  BigInt operator-() const;
  friend BigInt operator+(const BigInt& x, const BigInt& y);
  friend BigInt operator-(const BigInt& x, const BigInt& y);
  friend BigInt operator*(const BigInt& x, const BigInt& y);
  // -1, 0 or 1 as x is below, equal to or above y.
  friend int Compare(const BigInt& x, const BigInt& y);

 private:
  static int CompareMagnitude(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y);
  static std::vector<std::uint32_t> AddMagnitude(const std::vector<std::uint32_t>& x,
                                                 const std::vector<std::uint32_t>& y);
  // x - y for |x| >= |y|.
  static std::vector<std::uint32_t> SubtractMagnitude(const std::vector<std::uint32_t>& x,
                                                      const std::vector<std::uint32_t>& y);
  void Trim();

  std::vector<std::uint32_t> limbs_;
  bool negative_ = false;
};

// num / den with den != 0 (a division by zero leaves den = 0, which the
// caller must rule out beforehand).
struct Fraction {
  BigInt num{0};
  BigInt den{1};
  Fraction() = default;
  Fraction(std::int64_t v) : num(v), den(1) {}  // NOLINT(google-explicit-constructor)
  Fraction(BigInt n, BigInt d) : num(std::move(n)), den(std::move(d)) {}
  int Sign() const { return num.Sign() * den.Sign(); }
};

Fraction operator+(const Fraction& x, const Fraction& y);
Fraction operator-(const Fraction& x, const Fraction& y);
Fraction operator*(const Fraction& x, const Fraction& y);
Fraction operator/(const Fraction& x, const Fraction& y);
// -1, 0 or 1 as x is below, equal to or above y.
int Compare(const Fraction& x, const Fraction& y);

}  // namespace qvl
