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
#include <functional>
#include <vector>

#include "fstat/pair_fast.h"
#include "fstat/wc84.h"
#include "model/lociclass.h"
#include "numeric/locusboot.h"

namespace qvl {
namespace fst {

// Fst, Fit and Fis from the components of `count` loci of a row of
// per-locus components (the list may repeat loci), added in the order of
// the list; undefined loci are left out.
PairResult SumComponents(const LocusComponents* row, const std::int32_t* loci, int count, double undefined);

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
  // SumComponents of the item's row.
  PairResult Sum(int item, const std::int32_t* loci, int count, double undefined) const {
    return SumComponents(&At(item, 0), loci, count, undefined);
  }

 private:
  int items_;
  int loci_;
  std::vector<LocusComponents> cells_;
};

// Fills out[0 ... loci - 1] with the components of one item; worker is the
// number of the calling thread (0 ... threads - 1), for scratch space.
using ComponentSource = std::function<void(int item, int worker, LocusComponents* out)>;

// The components of population pair k (in pair order, (0,1), (0,2) ...)
// from the populations' own data in the estimator, read on up to `threads`
// threads.
ComponentSource PairComponents(const pair_fast::PairFastEstimator& estimator, int threads);
// The components of the global estimator (one item) from a counter table
// (pooled row first, population k at k).
LocusComponentTable GlobalComponents(const CounterTable& counters, int loci, int pops, HetChoice choice,
                                     double undefined);
// A source that reads a table.
ComponentSource TableSource(const LocusComponentTable& table);

// The 95 % and 99 % percentile intervals of one statistic.
struct BootstrapInterval {
  PercentileBounds ci95;
  PercentileBounds ci99;
};

// For every item (0 ... items - 1), the intervals of Fst, Fit and Fis
// (those whose bit 1 << statistic is set in `statistics`; the others stay
// NaN) over the replicates of `boot`, the items shared among `threads`
// threads; each item's components are taken from `source` once.
// Undefined replicate values are left out of the intervals. replicateFst,
// when given, receives every replicate's Fst, [replicate][item], NaN where
// undefined.
std::vector<std::array<BootstrapInterval, 3>> BootstrapIntervals(int items, const ComponentSource& source,
                                                                 const LocusBootstrap& boot, unsigned statistics,
                                                                 int threads, double undefined,
                                                                 std::vector<double>* replicateFst = nullptr);

// The replicate values of one item's Fst, Fit and Fis, in replicate order,
// from its per-locus components (boot.loci() of them), as
// BootstrapIntervals sums them.
std::vector<PairResult> ReplicateValues(const LocusComponents* components, const LocusBootstrap& boot,
                                        double undefined);

}  // namespace fst
}  // namespace qvl
