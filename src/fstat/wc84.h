// Weir and Cockerham (1984) estimator for one pair of samples, shared by the
// observed pairwise run and by every permuted or resampled replicate.
//
// The per-locus arithmetic is one inline kernel fed with integer allele
// counts; it sums over alleles in exact integer arithmetic, so the
// estimator on allele counters (FST_SINGLE_WC84) and the fast permutation
// paths give bit-identical values for the same samples whatever the order
// of the alleles, and ties between a permuted and the observed value are
// counted reliably.
#pragma once

#include <cstdint>

// Column of the population pair (a, b), a < b, 0-based among n populations,
// in the pair order (0,1), (0,2) ... (0,n-1), (1,2) ... (n-2,n-1).
int ConvertPoptoPoint(int a, int b, int n);

namespace qvl {
namespace fst {

// Heterozygosity chosen for the pair at one locus (FF_H_* bits).
enum class HetChoice { Observed, Expected, Auto };

// Decodes the heterozygosity bits: FF_H_OBS wins, then FF_H_EXP; anything
// else (FF_H_AUTO or no bit) is the automatic choice.
HetChoice HetChoiceFromFlags(std::uint32_t fstFlags);

// What the estimator reads of one sample at one locus.
struct SampleSummary {
  int copies = -1;     // typed allele copies (N); -1 for a sample without data
  int weight = -1;     // sum of copy weights (2 ordinary, 1 haploid-flagged)
  int hetero = 0;      // heterozygous individuals
  int positions = 0;   // positions of individuals with at least one typed allele
};

// Observed heterozygosity: hetero / (positions / 2); -1 when not computable.
inline double HetObserved(const SampleSummary& s) {
  if (s.copies == -1 || s.weight <= 1 || s.positions <= 1) return -1.0;
  return s.hetero / (s.positions * 0.5);
}

// True when at least one copy came from a haploid-flagged chromosome.
inline bool SampleIsHaploid(const SampleSummary& s) {
  return s.copies > 0 && s.weight < 2 * s.copies;
}

// Corrected expected heterozygosity from the sum of squared frequencies;
// -1 when not computable.
inline double HetExpected(const SampleSummary& s, double sumSquares) {
  if (s.copies == -1 || s.weight <= 2) return -1.0;
  double h = (1.0 - sumSquares) * s.weight / (s.weight - 2.0);
  return h > 1.0 ? 1.0 : h;
}

// Variance components of one locus.
struct LocusComponents {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  bool defined = false;
};

// True when the pair uses expected heterozygosity at this locus.
inline bool UseExpected(HetChoice choice, const SampleSummary& s1, const SampleSummary& s2) {
  if (choice == HetChoice::Observed) return false;
  if (choice == HetChoice::Expected) return true;
  return SampleIsHaploid(s1) || SampleIsHaploid(s2);
}

// Sum of squared frequencies of a sample from the sum of its squared
// counts: sum (c / N)^2 = (sum c^2) / N^2.
inline double SumSquaredFrequencies(std::int64_t sumSquaredCounts, int copies) {
  const double n = copies;
  return static_cast<double>(sumSquaredCounts) / (n * n);
}

// The locus kernel. h1, h2: the chosen heterozygosities of the two samples.
// forEachAllele(visit) must call visit(count1, count2) once for every allele
// of the pair's pooled sample (alleles absent from both samples may be
// visited or skipped: they add exactly 0).
// pooledHasAlleles: the pooled counter of the locus holds at least one size.
//
// With N1, N2 the copies, T = N1 + N2, n = N / 2, g = T / 2 and per allele
// p1 = c1 / N1, p2 = c2 / N2, pbar = (n1 p1 + n2 p2) / g = (c1 + c2) / T:
//   p1 - pbar = D / (N1 T), p2 - pbar = -D / (N2 T) with D = c1 N2 - c2 N1,
//   s2 = 2 (n1 (p1 - pbar)^2 + n2 (p2 - pbar)^2) / g = 2 D^2 / (N1 N2 T^2),
//   R = pbar (1 - pbar) - s2 / 2 = (ct (T - ct) N1 N2 - D^2) / (N1 N2 T^2),
// so the sums over alleles of s2 and R follow from the integer sums of D^2
// and ct (T - ct): exact, independent of the order of the alleles, and 0
// exactly where the samples hold no variance. Then nc = 2 n1 n2 / g and
//   a = (sum s2 - 2 sum R / (g - 2)) g / (2 nc) + g h / (2 nc (g - 2)),
//   b = sum R g / (g - 2) - h (g / (g - 2) + 1) / 2,  c = h,
// with h = (n1 h1 + n2 h2) / g.
template <class ForEach>
inline LocusComponents WcLocus(const SampleSummary& s1, const SampleSummary& s2, double h1, double h2,
                               bool pooledHasAlleles, ForEach&& forEachAllele) {
  LocusComponents out;
  const double n1 = s1.copies * 0.5;
  const double n2 = s2.copies * 0.5;
  const double g = n1 + n2;
  if (!(n1 > 0.0) || !(n2 > 0.0) || !(g > 2.0) || !(h1 >= 0.0) || !(h2 >= 0.0) || !pooledHasAlleles)
    return out;
  const double nc = 2.0 * n1 * n2 / g;
  if (!(nc > 0.0)) return out;
  const std::int64_t N1 = s1.copies;
  const std::int64_t N2 = s2.copies;
  const std::int64_t T = N1 + N2;
  std::int64_t sumD2 = 0;
  std::int64_t sumP = 0;
  forEachAllele([&](int c1, int c2) {
    const std::int64_t d = c1 * N2 - c2 * N1;
    const std::int64_t ct = static_cast<std::int64_t>(c1) + c2;
    sumD2 += d * d;
    sumP += ct * (T - ct);
  });
  const double k = static_cast<double>(N1 * N2) * static_cast<double>(T * T);
  const double sumS2 = 2.0 * static_cast<double>(sumD2) / k;
  const double sumR = static_cast<double>(sumP * N1 * N2 - sumD2) / k;
  const double gm2 = g - 2.0;
  const double hbar = (n1 * h1 + n2 * h2) / g;
  out.a = (sumS2 - 2.0 * sumR / gm2) * g / (2.0 * nc) + g * hbar / (2.0 * nc * gm2);
  out.b = sumR * g / gm2 - 0.5 * hbar * (g / gm2 + 1.0);
  out.c = hbar;
  out.defined = true;
  return out;
}

// Fst of one locus, a / (a + b + c); `undefined` for an undefined locus,
// for a = b = c = 0 and for a zero denominator.
double LocusFst(const LocusComponents& lc, double undefined);

// Fst, Fit and Fis from the sums over loci.
struct PairResult {
  double fst;
  double fit;
  double fis;
};

// Ratios of the summed components; every value whose denominator is zero
// (or that is not finite) is `undefined`. nLoci < 1 or sumB = sumC = 0
// makes all three undefined.
PairResult PairFromSums(double sumA, double sumB, double sumC, int nLoci, double undefined);

}  // namespace fst
}  // namespace qvl
