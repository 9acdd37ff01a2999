// Redistribution of all chromosomes over the populations for the global
// permutation test: the pool of free positions and the drawing routine.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "model/lociclass.h"

// The positions still to be drawn, numbered globally 0 ... T-1 over all
// populations in population order. The remaining positions keep their
// ascending order, so "the j-th remaining position" is what a plain array
// with gap-closing removal would hold at index j. A bit per position (in
// 64-bit words) and a Fenwick tree over the per-word counts answer it and
// remove it in O(log(T / 64)) plus one in-word select.
class GlobalPool {
 public:
  // Prepares T = sum of c positions; builds the position -> (population,
  // entry) table used instead of ConvertNum in the drawing loop.
  void Prepare(const std::vector<int>& c);
  // Puts every position back: the pool is 0 ... T-1 again.
  void Fill();
  // The j-th (0-based) remaining position, 0 <= j < Remaining().
  int At(int j) const;
  // Removes the j-th remaining position and returns it (0 <= j < Remaining()).
  int Take(int j);
  int Remaining() const { return remaining_; }
  int Total() const { return total_; }
  // Population (0-based) and entry of global position g (0 <= g < T).
  int PopOf(int g) const { return popOf_[static_cast<std::size_t>(g)]; }
  int EntryOf(int g) const { return entryOf_[static_cast<std::size_t>(g)]; }
  // Global position of entry 0 of population p (0-based).
  int Offset(int p) const { return offsets_[static_cast<std::size_t>(p)]; }

  // Optional allele codes of every chromosome of `data` (Prepare first):
  // per locus and global position, allele index << 1 | haploid flag, or -1
  // for a missing allele; the index points into the ascending list of the
  // locus's distinct sizes. With them CountMixGlobal counts without
  // searching the allele tables.
  void PrepareAlleles(const Datensatz& data);
  // The same codes, locus after locus, handed to take(l, codes) (total
  // entries, valid during the call) instead of kept; Sizes(l) is set before
  // locus l is handed over. False, with nothing handed over, for a pool not
  // prepared for this data set.
  bool CodeAlleles(const Datensatz& data, const std::function<void(int, const int*)>& take);
  bool HasAlleles(int loci) const { return codeLoci_ == loci && codeLoci_ > 0; }
  // The codes were prepared for `data` with this pool's `total` positions.
  bool CodedFor(const Datensatz& data, int total) const { return HasAlleles(data.numLoci) && total_ == total; }
  const int* Codes(int locus) const { return codes_.data() + static_cast<std::size_t>(locus) * total_; }
  const std::vector<int>& Sizes(int locus) const { return sizes_[static_cast<std::size_t>(locus)]; }

  // Scratch of the counting: row of an allele index in the counter being
  // filled, valid where its stamp is current.
  struct RowCache {
    std::vector<int> row;
    std::vector<unsigned> stamp;
    unsigned current = 0;
    void Start(std::size_t kinds) {
      if (row.size() < kinds) {
        row.assign(kinds, 0);
        stamp.assign(kinds, 0);
      }
      if (++current == 0) {  // wrapped: forget every old stamp
        std::fill(stamp.begin(), stamp.end(), 0);
        current = 1;
      }
    }
  };
  RowCache pooledRows;
  RowCache popRows;

 private:
  std::vector<int> codes_;
  std::vector<std::vector<int>> sizes_;
  int codeLoci_ = 0;
  std::vector<unsigned long long> bits_;  // bit b of word w: position 64 w + b remains
  // 1-based Fenwick tree of remaining counts per word, over span_ words
  // (the smallest power of two >= the word count; words beyond are empty).
  std::vector<int> tree_;
  std::vector<int> popOf_;
  std::vector<int> entryOf_;
  std::vector<int> offsets_;
  int total_ = 0;
  int remaining_ = 0;
  int span_ = 1;
};

// Loci of `data` that the permuted counting covers: those the data set
// holds, at most `rows` (the loci of the table counted into).
int CountedLoci(const Datensatz& data, std::size_t rows);

// Population p (0-based) and entry of global index g: the first population
// with g < c(p), c of every population passed over subtracted from g.
// Returns 0; 1 with both outputs -1 when g lies beyond the last population.
int ConvertNum(int nPops, const std::vector<int>& c, int g, int& pop, int& entry);

// Draws a new random reassignment: srcEntry[p][s] / srcPop[p][s] name the
// source chromosome of destination entry s of population p. With genotypes
// non-zero whole individuals (chromosome pairs) move together. Population
// sizes are kept. Returns 0.
int MakeMixGlobal(int nPops, std::vector<std::vector<int>>& srcEntry, std::vector<std::vector<int>>& srcPop,
                  const std::vector<int>& c, int total, GlobalPool& pool, int genotypes, qvl::RandomGenerator& random);

// The source of every destination position of the reassignment srcEntry /
// srcPop as a global position of `pool`, destinations in population order
// (c entries each), into `into` (the total of c entries).
void SourcePositions(const GlobalPool& pool, const std::vector<std::vector<int>>& srcEntry,
                     const std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, int* into);

// Rebuilds every permuted counter (mix: pooled row first, population k at
// k) of `data` from a new reassignment (one for all loci when linked, else
// one per locus). pool must be prepared with c; when it also holds the
// allele codes of this data set the chromosomes are counted through them.
int CountMixGlobal(const Datensatz& data, CounterTable& mix, std::vector<std::vector<int>>& srcEntry,
                   std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, int total, GlobalPool& pool,
                   int linked, int genotypes, qvl::RandomGenerator& random);

// Counts locus l of the permuted counters (mix: pooled row first, population
// k at k) of `data` from the reassignment srcEntry / srcPop, through the
// allele codes of `pool` when `coded`; popRows and pooledRows are the
// caller's scratch, so that threads counting other reassignments do not share it.
void CountMixLocus(const Datensatz& data, CounterTable& mix, int l, const std::vector<std::vector<int>>& srcEntry,
                   const std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, const GlobalPool& pool,
                   bool coded, GlobalPool::RowCache& popRows, GlobalPool::RowCache& pooledRows);
