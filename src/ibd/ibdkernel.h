// Isolation by distance (Rousset 1997): the genetic distance Fst/(1 - Fst)
// of every population pair, from the Weir and Cockerham pair estimator of
// the F-statistics, regressed on the geographic distance (or its natural
// log); the Mantel correlation with a permutation test, and the bootstrap
// over loci of the slope. Each pair's per-locus components are computed
// once; the value over loci and every replicate only sum them.
#pragma once

#include <cstdint>
#include <vector>

#include "fstat/wc84.h"
#include "model/lociclass.h"
#include "numeric/locusboot.h"
#include "numeric/streams.h"

namespace qvl {

class WorkerPool;

namespace ibd {

// The WC84 components of every population pair (in the pair order (0,1),
// (0,2) ... (P-2,P-1)) at every locus; 0 where a locus gives none.
class PairComponents {
 public:
  // counters: the population counter table (row 0 pooled, row p population p).
  PairComponents(const CounterTable& counters, fst::HetChoice choice, WorkerPool& pool);

  int pops() const { return pops_; }
  int pairs() const { return pairs_; }
  int loci() const { return loci_; }
  // Fst of every pair from the components summed over `count` loci in the
  // order given (NaN where undefined), as the pairwise F-statistics give it.
  void FstOver(const std::int32_t* loci, int count, std::vector<double>& fst) const;
  // Fst of every pair over all loci.
  std::vector<double> Fst() const;
  // The pairs are held in blocks of kBlock (the last one padded with
  // zeros): for each block and locus the a, b and c of its pairs side by
  // side, so that a replicate's sums over the drawn loci of one block read
  // one short run of memory per locus.
  static constexpr int kBlock = 32;
  int blocks() const { return (pairs_ + kBlock - 1) / kBlock; }
  // a, b and c (kBlock values each) of block `block` at locus l.
  const double* Parts(int block, int l) const { return parts_.data() + Offset(block, l); }

  // The sums of a, b and c of block `block` over `count` loci in the order
  // given, into sums (3 * kBlock values).
  void SumBlock(int block, const std::int32_t* loci, int count, double* sums) const;

 private:
  std::size_t Offset(int block, int l) const {
    return (static_cast<std::size_t>(block) * static_cast<std::size_t>(loci_) + static_cast<std::size_t>(l)) * 3 *
           kBlock;
  }
  int pops_ = 0, pairs_ = 0, loci_ = 0;
  std::vector<double> parts_;  // [block][locus][a, b, c][pair in block]
};

// Fst/(1 - Fst) (NaN where Fst is undefined or 1).
double GeneticDistance(double fst);

// The least-squares line y = intercept + slope x and the Pearson
// correlation over the pairs where both values are finite.
struct Line {
  double slope;
  double intercept;
  double r;
  long n;  // pairs used
};
Line FitLine(const std::vector<double>& x, const std::vector<double>& y);
Line FitLine(const double* x, const double* y, std::size_t n);

// The Mantel test of the pair values y against the square matrix
// `geographic` (pops x pops, row-major; its populations permuted): the
// correlation over the pairs where both values are finite, and the share
// of permutations (plus the observed one) whose correlation is at least
// the observed one. The permutations are drawn from `random` in order and
// evaluated on the pool's threads.
struct MantelResult {
  double r;
  double p;
  double se;  // standard error of the Monte Carlo p-value
  int permutations;
};
MantelResult Mantel(const std::vector<double>& geographic, const std::vector<double>& y, int pops, int permutations,
                    StreamRandom random, WorkerPool& pool);

// The slope of every bootstrap replicate over loci (NaN where it is
// undefined). The pairs are summed in blocks whose components stay in the
// cache while every replicate adds its drawn loci, in draw order.
std::vector<double> BootstrapSlopes(const PairComponents& components, const std::vector<double>& x,
                                    const LocusBootstrap& boot, WorkerPool& pool);

}  // namespace ibd
}  // namespace qvl
