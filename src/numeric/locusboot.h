// The bootstrap over loci of the analyses with intervals: the loci of every
// replicate are drawn once, in replicate order, from a stream of their own
// (streams.h), so that the replicates are the same for every thread count
// and every analysis that sums cached per-locus parts. A replicate is the
// list of drawn loci in draw order: a sum over it adds the parts in that
// order, and so equals, bit for bit, a recount of the drawn loci.
#pragma once

#include <cstdint>
#include <vector>

#include "numeric/streams.h"

namespace qvl {

class LocusBootstrap {
 public:
  // `replicates` draws of `loci` loci with replacement.
  LocusBootstrap(int loci, int replicates, StreamRandom random);

  int loci() const { return loci_; }
  int replicates() const { return replicates_; }
  // The loci of replicate r (0 ... replicates() - 1), loci() of them.
  const std::int32_t* Replicate(int r) const {
    return drawn_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(loci_);
  }

 private:
  int loci_;
  int replicates_;
  std::vector<std::int32_t> drawn_;
};

// A percentile interval of replicate values.
struct PercentileBounds {
  double low;
  double high;
  int used;  // the finite values it was taken from
};

// The quantile of probability `prob` of sorted values, linear between order
// statistics (R's quantile type 7: value at (n - 1) prob, 0-based, with
// R's weighting of the two neighbours).
double SortedQuantile(const std::vector<double>& sorted, double prob);

// The central interval of level `level` (0.95: the 2.5 % and 97.5 %
// quantiles) of the finite values among `values`; NaN bounds when there
// are none.
PercentileBounds PercentileInterval(std::vector<double> values, double level);

}  // namespace qvl
