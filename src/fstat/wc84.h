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

#include "numeric/ratio.h"

// Column of the population pair (a, b), a < b, 0-based among n populations,
// in the pair order (0,1), (0,2) ... (0,n-1), (1,2) ... (n-2,n-1).
int ConvertPoptoPoint(int a, int b, int n);

class AllelCount;

namespace qvl {
namespace fst {

// Heterozygosity chosen for the pair at one locus (FF_H_* bits).
enum class HetChoice { Observed, Expected, Auto };

// Decodes the heterozygosity bits: FF_H_OBS wins, then FF_H_EXP; anything
// else (FF_H_AUTO or no bit) is the automatic choice.
HetChoice HetChoiceFromFlags(std::uint32_t fstFlags);

// What the estimator reads of one sample at one locus.
struct SampleSummary {
  int copies = -1;    // typed allele copies (N); -1 for a sample without data
  int weight = -1;    // sum of copy weights (2 ordinary, 1 haploid-flagged)
  int hetero = 0;     // heterozygous individuals
  int positions = 0;  // positions of individuals with at least one typed allele
};

// Observed heterozygosity: hetero / (positions / 2); -1 when not computable.
inline double HetObserved(const SampleSummary& s) {
  if (s.copies == -1 || s.weight <= 1 || s.positions <= 1) return -1.0;
  return s.hetero / (s.positions * 0.5);
}

// True when at least one copy came from a haploid-flagged chromosome.
inline bool SampleIsHaploid(const SampleSummary& s) { return s.copies > 0 && s.weight < 2 * s.copies; }

// Corrected expected heterozygosity from the sum of squared frequencies;
// -1 when not computable.
inline double HetExpected(const SampleSummary& s, double sumSquares) {
  if (s.copies == -1 || s.weight <= 2) return -1.0;
  double h = (1.0 - sumSquares) * s.weight / (s.weight - 2.0);
  return h > 1.0 ? 1.0 : h;
}

// What the estimator reads of an allele counter, and the exact sum of its
// squared counts.
SampleSummary SummaryOf(const AllelCount& counter);
std::int64_t SquaredCounts(const AllelCount& counter);
// Copies of `size` in the counter; 0 when absent or the counter is empty.
int CountOf(const AllelCount& counter, int size);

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

using qvl::OneMinusRatio;
using qvl::Ratio;

// Corrected expected heterozygosity from the sum of squared counts.
inline double HetExpectedFromCounts(const SampleSummary& s, std::int64_t sumSquaredCounts) {
  return HetExpected(s, s.copies > 0 ? SumSquaredFrequencies(sumSquaredCounts, s.copies) : 0.0);
}

// True when a sample's heterozygosity entering the estimator is the
// expected one: asked for, or by the automatic choice for a sample with
// haploid-flagged copies.
inline bool SampleUsesExpected(HetChoice choice, const SampleSummary& s) {
  return choice == HetChoice::Expected || (choice == HetChoice::Auto && SampleIsHaploid(s));
}

// Heterozygosity of one sample entering the estimator, observed or expected
// after SampleUsesExpected; -1 when not computable.
inline double ChosenHeterozygosity(HetChoice choice, const SampleSummary& s, std::int64_t sumSquaredCounts) {
  return SampleUsesExpected(choice, s) ? HetExpectedFromCounts(s, sumSquaredCounts) : HetObserved(s);
}

// Uncorrected gene diversity 1 - sum p^2 of a sample of `copies` copies
// from the sum of its squared counts, at most 1; -1 without copies.
inline double HetUncorrected(std::int64_t sumSquaredCounts, int copies) {
  if (copies <= 0) return -1.0;
  const double h = 1.0 - SumSquaredFrequencies(sumSquaredCounts, copies);
  return h > 1.0 ? 1.0 : h;
}

// Variance components of one locus for r samples from the sums over its
// alleles: sumS2 = sum of s2 (the weighted variance of the allele
// frequencies among samples), sumT = sum of pbar (1 - pbar) - (r - 1) s2 / r,
// with nBar the mean sample size, nc the size correction, sumN the total
// sample size (individuals) and hBar the mean heterozygosity:
//   a = (nBar / nc) (sumS2 - sumT / (nBar - 1)) + nBar hBar / (2 nc (nBar - 1)),
//   b = nBar sumT / (nBar - 1) - hBar (sumN / (sumN - r) + 1) / 2,  c = hBar.
// Every estimator, over two samples or over all, ends here.
template <class Real>
inline LocusComponents WcComponents(Real sumS2, Real sumT, Real nBar, Real nc, Real sumN, int r, Real hBar) {
  LocusComponents out;
  const Real nm1 = nBar - 1;
  out.a = static_cast<double>((sumS2 - sumT / nm1) * nBar / nc + nBar * hBar / (2 * nc * nm1));
  out.b = static_cast<double>(sumT * nBar / nm1 - hBar / 2 * (sumN / (sumN - r) + 1));
  out.c = static_cast<double>(hBar);
  out.defined = true;
  return out;
}

// The locus kernel of two samples. h1, h2: the chosen heterozygosities of
// the two samples.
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
// exactly where the samples hold no variance. With r = 2, nBar = g / 2,
// nc = 2 n1 n2 / g and h = (n1 h1 + n2 h2) / g the components are those of
// WcComponents.
// WcLocusFromSums: the kernel with the two integer sums over alleles
// supplied by sums(N1, N2, T, sumD2, sumP), which is called only for a
// defined locus; WcLocus sums them over the alleles forEachAllele visits.
template <class Sums>
inline LocusComponents WcLocusFromSums(const SampleSummary& s1, const SampleSummary& s2, double h1, double h2,
                                       bool pooledHasAlleles, Sums&& sums) {
  const double n1 = s1.copies * 0.5;
  const double n2 = s2.copies * 0.5;
  const double g = n1 + n2;
  if (!(n1 > 0.0) || !(n2 > 0.0) || !(g > 2.0) || !(h1 >= 0.0) || !(h2 >= 0.0) || !pooledHasAlleles)
    return LocusComponents();
  const double nc = 2.0 * n1 * n2 / g;
  if (!(nc > 0.0)) return LocusComponents();
  const std::int64_t N1 = s1.copies;
  const std::int64_t N2 = s2.copies;
  const std::int64_t T = N1 + N2;
  std::int64_t sumD2 = 0;
  std::int64_t sumP = 0;
  sums(N1, N2, T, sumD2, sumP);
  const double k = static_cast<double>(N1 * N2) * static_cast<double>(T * T);
  const double sumS2 = 2.0 * static_cast<double>(sumD2) / k;
  const double sumR = static_cast<double>(sumP * N1 * N2 - sumD2) / k;
  const double hbar = (n1 * h1 + n2 * h2) / g;
  return WcComponents(sumS2, sumR, g * 0.5, nc, g, 2, hbar);
}

template <class ForEach>
inline LocusComponents WcLocus(const SampleSummary& s1, const SampleSummary& s2, double h1, double h2,
                               bool pooledHasAlleles, ForEach&& forEachAllele) {
  return WcLocusFromSums(
      s1, s2, h1, h2, pooledHasAlleles,
      [&](std::int64_t N1, std::int64_t N2, std::int64_t T, std::int64_t& sumD2, std::int64_t& sumP) {
        forEachAllele([&](int c1, int c2) {
          const std::int64_t d = c1 * N2 - c2 * N1;
          const std::int64_t ct = static_cast<std::int64_t>(c1) + c2;
          sumD2 += d * d;
          sumP += ct * (T - ct);
        });
      });
}

// The components of one locus for the pair of counters c1 and c2 (pooled:
// the counter of all populations at the locus), with the heterozygosity
// of `choice`: the estimator of every pairwise table.
LocusComponents PairLocusComponents(const AllelCount& pooled, const AllelCount& c1, const AllelCount& c2,
                                    HetChoice choice);

// Fst of one locus, a / (a + b + c); `undefined` for an undefined locus,
// for a = b = c = 0 and for a zero denominator.
double LocusFst(const LocusComponents& lc, double undefined);

// Fst, Fit and Fis from the sums of the components (over the loci, or of
// one locus), of a pair or of all samples.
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
