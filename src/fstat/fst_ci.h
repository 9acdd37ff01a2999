// Bootstrap confidence intervals over loci for the pairwise and the global
// F-statistics. The variance components of every locus are worked out once
// (for every pair, or for all populations together); a replicate then sums
// the components of its drawn loci, in draw order, and forms Fst, Fit and
// Fis from the sums as the estimator over loci does: no replicate recounts
// a genotype, and each replicate value has the bits of a recount of its
// drawn loci. The loci of the replicates come from qvl::LocusBootstrap, so
// the intervals are the same for every thread count.
#pragma once

#include <array>
#include <vector>

#include "fstat/pair_fast.h"
#include "fstat/wc84.h"
#include "model/lociclass.h"
#include "numeric/locusboot.h"

namespace qvl {
namespace fst {

// The per-locus components of a number of items (population pairs, or the
// one global set), [item][locus]; loci left undefined by the estimator are
// left out of every sum.
class LocusComponentTable {
 public:
  LocusComponentTable(int items, int loci);
  int items() const { return items_; }
  int loci() const { return loci_; }
  LocusComponents& At(int item, int locus) {
    return cells_[static_cast<std::size_t>(item) * static_cast<std::size_t>(loci_) + static_cast<std::size_t>(locus)];
  }
  const LocusComponents& At(int item, int locus) const {
    return cells_[static_cast<std::size_t>(item) * static_cast<std::size_t>(loci_) + static_cast<std::size_t>(locus)];
  }
  // Fst, Fit and Fis of the item from the components of `count` loci (the
  // list may repeat loci), added in the order of the list.
  PairResult Sum(int item, const std::int32_t* loci, int count, double undefined) const;

 private:
  int items_;
  int loci_;
  std::vector<LocusComponents> cells_;
};

// The components of every population pair (in pair order, (0,1), (0,2) ...)
// from the populations' own data in the estimator, on `threads` threads.
LocusComponentTable PairComponents(const pair_fast::PairFastEstimator& estimator, int threads);
// The components of the global estimator (one item) from a counter table
// (pooled row first, population k at k).
LocusComponentTable GlobalComponents(const CounterTable& counters, int loci, int pops, HetChoice choice,
                                     double undefined);

// The 95 % and 99 % percentile intervals of one statistic.
struct BootstrapInterval {
  PercentileBounds ci95;
  PercentileBounds ci99;
};

// For every item, the intervals of Fst, Fit and Fis (those whose bit
// 1 << statistic is set in `statistics`; the others stay NaN) over the
// replicates of `boot`, the items shared among `threads` threads.
// Undefined replicate values are left out of the intervals.
std::vector<std::array<BootstrapInterval, 3>> BootstrapIntervals(const LocusComponentTable& table,
                                                                 const LocusBootstrap& boot, unsigned statistics,
                                                                 int threads, double undefined);

// The replicate values of one item's statistic (0 Fst, 1 Fit, 2 Fis), in
// replicate order; undefined values as NaN.
std::vector<double> ReplicateValues(const LocusComponentTable& table, const LocusBootstrap& boot, int item,
                                    int statistic, double undefined);

}  // namespace fst
}  // namespace qvl
