/*
 * Computes with signed integers of unbounded length and with fractions built from them. Signed
 * addition, subtraction and comparison reduce to helpers that work on limb vectors and ignore
 * signs. Sums and products pass through Trim before they are returned, because Sign and
 * CompareMagnitude take the limb count as it stands. Fractions cross-multiply and never divide, so
 * comparisons are exact while numerators and denominators can grow with each operation.
 */
#include "numeric/exactfraction.h"

namespace qvl {

BigInt::BigInt(std::int64_t v) {
  negative_ = v < 0;
  // The magnitude of INT64_MIN does not fit in int64: take it unsigned.
  std::uint64_t m = negative_ ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
  // At most two limbs result, lowest first: 2^32 + 5 becomes {5, 1}, and 0 leaves the vector
  // empty.
  while (m != 0) {
    limbs_.push_back(static_cast<std::uint32_t>(m));
    m >>= 32;
  }
  if (limbs_.empty()) negative_ = false;
}

void BigInt::Trim() {
  while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  if (limbs_.empty()) negative_ = false;
}

int BigInt::CompareMagnitude(const std::vector<std::uint32_t>& x, const std::vector<std::uint32_t>& y) {
  // More limbs mean a larger number only because neither vector has leading zero limbs.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  for (std::size_t i = x.size(); i-- > 0;)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

std::vector<std::uint32_t> BigInt::AddMagnitude(const std::vector<std::uint32_t>& x,
                                                const std::vector<std::uint32_t>& y) {
  const std::vector<std::uint32_t>& longer = x.size() >= y.size() ? x : y;
  const std::vector<std::uint32_t>& shorter = x.size() >= y.size() ? y : x;
  std::vector<std::uint32_t> out(longer.size() + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < longer.size(); ++i) {
    // The largest sum, 2 (2^32 - 1) + 1, stays below 2^33, so the carry is 0 or 1.
    const std::uint64_t s = std::uint64_t{longer[i]} + (i < shorter.size() ? shorter[i] : 0) + carry;
    out[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  out[longer.size()] = static_cast<std::uint32_t>(carry);
  return out;
}

std::vector<std::uint32_t> BigInt::SubtractMagnitude(const std::vector<std::uint32_t>& x,
                                                     const std::vector<std::uint32_t>& y) {
  std::vector<std::uint32_t> out(x.size(), 0);
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    std::int64_t d = std::int64_t{x[i]} - (i < y.size() ? std::int64_t{y[i]} : 0) - borrow;
    borrow = d < 0 ? 1 : 0;
    // Borrows 2^32 from the next limb: {0, 1} minus {1} gives {4294967295, 0}, whose leading zero
    // limb the caller trims. With |x| < |y| the last borrow would be lost.
    if (d < 0) d += std::int64_t{1} << 32;
    out[i] = static_cast<std::uint32_t>(d);
  }
  return out;
}

BigInt BigInt::operator-() const {
  BigInt r = *this;
  if (!r.limbs_.empty()) r.negative_ = !r.negative_;
  return r;
}

BigInt operator+(const BigInt& x, const BigInt& y) {
  BigInt r;
  if (x.negative_ == y.negative_) {
    r.limbs_ = BigInt::AddMagnitude(x.limbs_, y.limbs_);
    r.negative_ = x.negative_;
  } else if (BigInt::CompareMagnitude(x.limbs_, y.limbs_) >= 0) {
    r.limbs_ = BigInt::SubtractMagnitude(x.limbs_, y.limbs_);
    r.negative_ = x.negative_;
  } else {
    r.limbs_ = BigInt::SubtractMagnitude(y.limbs_, x.limbs_);
    r.negative_ = y.negative_;
  }
  // Opposite numbers leave only zero limbs here; trimming them also clears the sign copied from x.
  r.Trim();
  return r;
}

BigInt operator-(const BigInt& x, const BigInt& y) { return x + (-y); }

BigInt operator*(const BigInt& x, const BigInt& y) {
  BigInt r;
  if (x.limbs_.empty() || y.limbs_.empty()) return r;
  r.limbs_.assign(x.limbs_.size() + y.limbs_.size(), 0);
  for (std::size_t i = 0; i < x.limbs_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < y.limbs_.size(); ++j) {
      // Cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) is exactly 2^64 - 1.
      const std::uint64_t t = std::uint64_t{x.limbs_[i]} * y.limbs_[j] + r.limbs_[i + j] + carry;
      r.limbs_[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // Plain assignment suffices, as no earlier row has reached this limb.
    r.limbs_[i + y.limbs_.size()] = static_cast<std::uint32_t>(carry);
  }
  r.negative_ = x.negative_ != y.negative_;
  r.Trim();
  return r;
}

int Compare(const BigInt& x, const BigInt& y) {
  const int sx = x.Sign();
  const int sy = y.Sign();
  if (sx != sy) return sx < sy ? -1 : 1;
  const int m = BigInt::CompareMagnitude(x.limbs_, y.limbs_);
  return sx < 0 ? -m : m;
}

Fraction operator+(const Fraction& x, const Fraction& y) { return {x.num * y.den + y.num * x.den, x.den * y.den}; }
Fraction operator-(const Fraction& x, const Fraction& y) { return {x.num * y.den - y.num * x.den, x.den * y.den}; }
Fraction operator*(const Fraction& x, const Fraction& y) { return {x.num * y.num, x.den * y.den}; }
// A negative divisor makes the denominator negative, so the sign of a fraction depends on both
// parts.
Fraction operator/(const Fraction& x, const Fraction& y) { return {x.num * y.den, x.den * y.num}; }

int Compare(const Fraction& x, const Fraction& y) {
  // x.num / x.den - y.num / y.den has the sign of
  // (x.num y.den - y.num x.den) x.den y.den.
  const BigInt diff = x.num * y.den - y.num * x.den;
  // For 1/-2 against 1/3 the difference is 3 + 2 = 5, and the one negative denominator turns the
  // result to -1.
  return diff.Sign() * x.den.Sign() * y.den.Sign();
}

}  // namespace qvl
