// Differentiation beyond Fst: Jost's D, Nei and Chesser's Gst and Hedrick's
// G''st of a set of populations (a pair, or all of them), per locus and over
// loci, from the allele counts of the population counters. The kernel works
// on a read-only frequency table, so it is tested without files.
//
// At one locus and for the k populations of the set that hold data there:
// p_ij is the frequency of allele i in population j, n_j half its allele
// copies and N the harmonic mean of the n_j; H_S is the mean of
// 1 - sum_i p_ij^2 and H_T = 1 - sum_i pbar_i^2 with pbar_i the unweighted
// mean of p_ij. The estimates (Jost 2008, eq. 12-13) are
//   Hs = 2N/(2N - 1) H_S,   Ht = H_T + Hs/(2Nk),
// and from them
//   D    = (Ht - Hs)/(1 - Hs) * k/(k - 1),
//   Gst  = (Ht - Hs)/Ht,
//   G''st = k(Ht - Hs) / ((k Ht - Hs)(1 - Hs)).
// Over loci the same formulas take the means of Hs and Ht over the loci
// where every population of the set holds data. A zero denominator gives
// an undefined value (NaN).
#pragma once

#include <cstdint>
#include <vector>

#include "model/lociclass.h"
#include "numeric/locusboot.h"

namespace qvl {
namespace diff {

// Allele frequencies of every population at every locus, on one allele
// index per locus (the sizes found in any population, ascending).
class FrequencyTable {
 public:
  // counters: the population counter table (row 0 pooled, row p population p).
  explicit FrequencyTable(const CounterTable& counters);

  int pops() const { return pops_; }
  int loci() const { return loci_; }
  int Alleles(int locus) const { return alleles_[static_cast<std::size_t>(locus)]; }
  // Allele copies of population pop (0-based) at locus (0-based); 0 when untyped.
  long Copies(int pop, int locus) const { return copies_[Index(pop, locus)]; }
  bool Typed(int pop, int locus) const { return Copies(pop, locus) > 0; }
  // The frequencies of population pop at locus, Alleles(locus) of them.
  const double* Frequencies(int pop, int locus) const { return freqs_.data() + offsets_[Index(pop, locus)]; }

 private:
  std::size_t Index(int pop, int locus) const {
    return static_cast<std::size_t>(pop) * static_cast<std::size_t>(loci_) + static_cast<std::size_t>(locus);
  }
  int pops_ = 0;
  int loci_ = 0;
  std::vector<int> alleles_;
  std::vector<long> copies_;
  std::vector<std::size_t> offsets_;
  std::vector<double> freqs_;
};

// The estimates Hs and Ht of a set at one locus over its k populations
// that hold data; k < 2 or a zero denominator leaves them NaN.
struct Moments {
  double hs;
  double ht;
  int k;  // populations of the set that hold data at the locus
};
Moments LocusMoments(const FrequencyTable& table, int locus, const std::vector<int>& pops);

// The three measures of k populations from Hs and Ht (NaN: undefined).
struct Measures {
  double jostD;
  double gst;
  double gpp;  // G''st
};
Measures MeasuresOf(double hs, double ht, int k);

// The per-locus estimates of one set, computed once; the value over loci
// and every bootstrap replicate only sum them.
class SetLoci {
 public:
  SetLoci(const FrequencyTable& table, const std::vector<int>& pops);

  int k() const { return k_; }
  int loci() const { return static_cast<int>(hs_.size()); }
  // The measures at one locus (NaN where it gives none).
  Measures AtLocus(int locus) const;
  // The estimates at one locus (NaN where it gives none).
  double Hs(int locus) const { return hs_[static_cast<std::size_t>(locus)]; }
  double Ht(int locus) const { return ht_[static_cast<std::size_t>(locus)]; }
  // Loci that enter the means over loci.
  int UsedLoci() const;
  // The measures over loci, and the means of Hs and Ht they come from.
  Measures OverLoci(double* meanHs = nullptr, double* meanHt = nullptr) const;
  // The measures over loci of bootstrap replicate r.
  Measures Replicate(const LocusBootstrap& boot, int r) const;

 private:
  Measures FromSums(double hs, double ht, double used) const;
  int k_;
  std::vector<double> hs_, ht_;  // per locus; NaN where no per-locus value
  // Per locus side by side (one read per drawn locus): Hs and Ht where the
  // locus enters the means over loci, else 0, and 1 where it enters them,
  // else 0.
  struct Part {
    double hs, ht, used;
  };
  std::vector<Part> parts_;
  std::vector<int> locusK_;  // populations of the set typed at each locus
};

// Percentile 95 % intervals of the three measures over bootstrap replicates.
struct Intervals {
  PercentileBounds jostD, gst, gpp;
};
Intervals IntervalsOf(const SetLoci& set, const LocusBootstrap& boot);

}  // namespace diff
}  // namespace qvl
