/*
 * Works out two-sample variance components as fractions, so that no rounding enters the ratio
 * taken from them. ExactLocusFromSums gets both heterozygosities from ExactHeterozygosity and
 * turns integer allele sums into a, b and c. These may be added over loci before ExactStatistic
 * divides them.
 */
#include "fstat/wc84_exact.h"

namespace qvl {
namespace fst {

Fraction ExactHeterozygosity(bool expected, const SampleSummary& s, std::int64_t sumSquaredCounts) {
  if (!expected) return Fraction(2 * static_cast<std::int64_t>(s.hetero), s.positions);
  // (1 - sq / N^2) w / (w - 2), at most 1.
  const std::int64_t n2 = static_cast<std::int64_t>(s.copies) * s.copies;
  // Needs copies above 0 and weight above 2. Counts 2, 1, 1 with weight 4 give (16 - 6) * 4 / (16
  // * 2) = 5/4, returned as 1.
  const Fraction h(BigInt(n2 - sumSquaredCounts) * BigInt(s.weight), BigInt(n2) * BigInt(s.weight - 2));
  return Compare(h, Fraction(1)) > 0 ? Fraction(1) : h;
}

ExactSums ExactLocusFromSums(HetChoice choice, const SampleSummary& s1, const SampleSummary& s2, std::int64_t sumD2,
                             std::int64_t sumP, std::int64_t sq1, std::int64_t sq2) {
  const bool expected = UseExpected(choice, s1, s2);
  const Fraction h1 = ExactHeterozygosity(expected, s1, sq1);
  const Fraction h2 = ExactHeterozygosity(expected, s2, sq2);
  const std::int64_t N1 = s1.copies;
  const std::int64_t N2 = s2.copies;
  const std::int64_t T = N1 + N2;
  // The terms of WcLocusFromSums and WcComponents with r = 2.
  const Fraction n1(N1, 2), n2(N2, 2), g(T, 2);
  const Fraction nc = Fraction(2) * n1 * n2 / g;
  const Fraction k = Fraction(BigInt(N1 * N2) * BigInt(T * T), 1);
  const Fraction sumS2 = Fraction(2 * sumD2) / k;
  // Sum over alleles of p(1 - p) - s^2 / 2, p being the pooled frequency, over the common
  // denominator k.
  const Fraction sumR = (Fraction(BigInt(sumP) * BigInt(N1 * N2), 1) - Fraction(sumD2)) / k;
  const Fraction hBar = (n1 * h1 + n2 * h2) / g;
  const Fraction nBar = g / Fraction(2);
  // Zero when T is 4, and a and b both divide by it.
  const Fraction nm1 = nBar - Fraction(1);
  ExactSums out;
  out.a = (sumS2 - sumR / nm1) * nBar / nc + nBar * hBar / (Fraction(2) * nc * nm1);
  out.b = sumR * nBar / nm1 - hBar / Fraction(2) * (g / (g - Fraction(2)) + Fraction(1));
  out.c = hBar;
  return out;
}

bool ExactStatistic(const ExactSums& sums, int statistic, Fraction& out) {
  const Fraction t = sums.a + sums.b + sums.c;
  if (statistic == 0) {
    out = sums.a / t;
  } else if (statistic == 1) {
    out = Fraction(1) - sums.c / t;
  } else {
    out = Fraction(1) - sums.c / (sums.b + sums.c);
  }
  // A zero divisor shows up as a zero denominator; out is overwritten even then.
  return out.den.Sign() != 0;
}

}  // namespace fst
}  // namespace qvl
