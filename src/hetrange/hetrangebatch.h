// The heterozygosity range in batches of replicas. One thread walks the
// session's generator and draws the replicas of a batch in the order of the
// design (HetRangeDrawing); meanwhile other threads evaluate each replica of
// the batch drawn before into cells of its own (EvaluateReplica). The cells
// are summed into the population's totals replica by replica
// (HetRangeTotals), so that the results are the same whatever the number of
// threads and the size of the batches.
//
// The draws of a replica, in the order they come from the generator:
//   - with resampling, one row of draws per locus (one row for all loci
//     when the loci are linked): each draw picks one of the population's
//     slots, or one of its individuals (two slots) when individuals are
//     sampled;
//   - with random discarding, after the rows, one draw for each pair of
//     slots whose first allele is haploid-marked, locus by locus.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hetrange/hetrangework.h"
#include "hetrange/slotdrawer.h"
#include "model/cmatrix.h"
#include "numeric/randsci.h"

// The sampling switches of a run.
struct HetRangeMode {
  bool resample = false;
  bool linked = false;       // one row of draws for all loci
  bool discard = false;      // random discarding at haploid-marked pairs
  bool zeroCorrect = false;  // ZeroCorrectHet on each heterozygosity
  bool individuals = false;  // draws pick individuals (slot pairs)
  explicit HetRangeMode(std::uint32_t flags);
  // Draws per row for a population of `slots` allele slots.
  int Draws(int slots) const { return resample ? (individuals ? slots / 2 : slots) : 0; }
  // Rows of draws per replica.
  int Rows(int loci) const { return linked ? 1 : loci; }
  // Loci drawn one after the other and counted straight from their draws.
  bool Streamed() const { return resample && !linked && !discard; }
};

// Columns of a population's totals (HetRangeTotals::results).
enum : int {
  kHetLast = 0,
  kHetMin,
  kHetSum,
  kHetMax,
  kVarLast,
  kVarMin,
  kVarSum,
  kVarMax,
  kValid,
  kAlleleMin,
  kAlleleSum,
  kAlleleMax,
  kResultColumns = 13
};

// The draws of a batch: replicas first ... first + count - 1 of one
// population.
struct HetRangeDraws {
  int first = 0;
  int count = 0;
  int draws = 0;               // draws per row
  std::size_t perReplica = 0;  // drawn indices per replica (rows * draws)
  // Replica i's rows at indices[i * perReplica], each index 0 ... draws - 1.
  std::vector<int> indices;
  // Replica i's discarding draws (1: keep the first allele) from
  // flips[flipStart[i]] on.
  std::vector<unsigned char> flips;
  std::vector<std::size_t> flipStart;
};

// A line of a replica file built in place: Room(n) gives n writable
// characters at the end, Commit(p) ends the text at p.
struct HetRangeLine {
  std::string text;
  std::size_t used = 0;
  char* Room(std::size_t n) {
    if (used + n > text.size()) text.resize(std::max(2 * text.size(), used + n));
    return &text[0] + used;
  }
  void Commit(const char* end) { used = static_cast<std::size_t>(end - text.data()); }
  void Put(const char* s, std::size_t n) {
    char* p = Room(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = s[i];
    used += n;
  }
};

// What the evaluation of a batch gives: per replica and locus the
// heterozygosity and the variance (negative: undefined) and the number of
// alleles (-1: none); with text, each replica's lines of the three replica
// files.
struct HetRangeCells {
  int loci = 0;
  std::vector<double> het;
  std::vector<double> var;
  std::vector<int> alleles;
  std::vector<HetRangeLine> lines;  // 3 per replica: heterozygosity, variance, alleles
  // Room for `count` replicas (lines only with text).
  void Fit(int count, int nLoci, bool text);
};

// Replicas per batch for `threads` threads, `perReplica` drawn indices per
// replica and `loci` loci: several for every thread, within bounds on what a
// batch holds (its drawn indices, and its cells and lines); 1 ... replicas.
int HetRangeBatchReplicas(int threads, std::size_t perReplica, int loci, int replicas);

// The drawing thread's side. It owns whole cache lines, so that the
// drawer's table, read and written at every draw, shares none with what
// other threads write.
class alignas(64) HetRangeDrawing {
 public:
  // Draws `count` replicas of the population `work` holds, starting with
  // replica `first`, into `out`.
  void Draw(qvl::RandomGenerator& generator, const HetRangeWork& work, const HetRangeMode& mode, int first, int count,
            HetRangeDraws& out);

 private:
  // `count` draws trunc(n * Next()) in turn into out.
  void DrawSlots(qvl::RandomGenerator& generator, int n, std::size_t count, int* out);

  qvl::SlotDrawer drawer_;
  std::vector<int> row_;
};

// Replica i of `draws` evaluated into its cells (the replica's number in
// the replica files is draws.first + i + 1).
void EvaluateReplica(const HetRangeWork& work, const HetRangeMode& mode, const HetRangeDraws& draws, int i,
                     HetRangeScratch& scratch, HetRangeCells& cells, bool text);

// A population's minimum, sum and maximum of each statistic over the
// replicas, per locus.
struct HetRangeTotals {
  CMatrix results;  // loci x kResultColumns
  // Per locus: whether a valid variance and a valid allele number have
  // been summed yet.
  std::vector<char> varSeen;
  std::vector<char> alleleSeen;
  void Reset(int nLoci);
  // The cells of replicas first ... first + count - 1, in that order, at
  // loci lociBegin ... lociEnd - 1.
  void Add(const HetRangeCells& cells, int first, int count, int lociBegin, int lociEnd);
};
