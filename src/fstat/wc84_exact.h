// The two-sample Weir and Cockerham (1984) components of fstat/wc84.h in
// exact rational arithmetic, for the permutation tests' near ties: a
// permuted Fst that equals the observed one as a fraction may differ from
// it in the last bits of its double when the two come from different
// counts. The caller decides definedness with the double kernel; these
// functions are called for defined loci only.
#pragma once

#include <cstdint>

#include "fstat/wc84.h"
#include "numeric/exactfraction.h"

namespace qvl {
namespace fst {

// Sums of the variance components over loci (or of one locus).
struct ExactSums {
  Fraction a{0};
  Fraction b{0};
  Fraction c{0};
  void Add(const ExactSums& x) {
    a = a + x.a;
    b = b + x.b;
    c = c + x.c;
  }
};

// The chosen heterozygosity of one sample as HetObserved or
// HetExpectedFromCounts computes it, for a sample where it is defined.
Fraction ExactHeterozygosity(bool expected, const SampleSummary& s, std::int64_t sumSquaredCounts);

// Components of one defined locus from the integer sums over its alleles:
// sumD2 = sum D^2, sumP = sum ct (T - ct) (see WcLocusFromSums), sq1, sq2
// the samples' sums of squared counts.
ExactSums ExactLocusFromSums(HetChoice choice, const SampleSummary& s1, const SampleSummary& s2, std::int64_t sumD2,
                             std::int64_t sumP, std::int64_t sq1, std::int64_t sq2);

// The same with the sums taken over the alleles forEachAllele visits (as WcLocus).
template <class ForEach>
ExactSums ExactLocus(HetChoice choice, const SampleSummary& s1, const SampleSummary& s2, ForEach&& forEachAllele) {
  const std::int64_t N1 = s1.copies;
  const std::int64_t N2 = s2.copies;
  const std::int64_t T = N1 + N2;
  std::int64_t sumD2 = 0, sumP = 0, sq1 = 0, sq2 = 0;
  forEachAllele([&](int c1, int c2) {
    const std::int64_t d = c1 * N2 - c2 * N1;
    const std::int64_t ct = static_cast<std::int64_t>(c1) + c2;
    sumD2 += d * d;
    sumP += ct * (T - ct);
    sq1 += static_cast<std::int64_t>(c1) * c1;
    sq2 += static_cast<std::int64_t>(c2) * c2;
  });
  return ExactLocusFromSums(choice, s1, s2, sumD2, sumP, sq1, sq2);
}

// Fst, Fit or Fis (statistic 0, 1, 2) of the summed components, as
// PairFromSums forms them; false when its denominator is zero.
bool ExactStatistic(const ExactSums& sums, int statistic, Fraction& out);

// Whether a permuted value reaches the observed one, as `permuted >=
// observed` decides it for doubles, with the decision taken in exact
// arithmetic where the two doubles are so close that rounding could have
// decided it. exact(permutedSums, observedSums) is called only then and
// fills both sums.
template <class Exact>
bool Reaches(double permuted, double observed, double undefined, int statistic, Exact&& exact) {
  const double gap = permuted - observed;
  const double scale = (observed < 0 ? -observed : observed) + 1.0;
  const bool near =
      permuted != undefined && observed != undefined && gap == gap && gap <= 1e-9 * scale && gap >= -1e-9 * scale;
  if (!near) return permuted >= observed;
  ExactSums p, o;
  exact(p, o);
  Fraction fp, fo;
  if (!ExactStatistic(p, statistic, fp) || !ExactStatistic(o, statistic, fo)) return permuted >= observed;
  return Compare(fp, fo) >= 0;
}

}  // namespace fst
}  // namespace qvl
