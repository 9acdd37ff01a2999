// Working state of one heterozygosity-range run: the sample table, the
// tables of the statistics and the current population's genotypes
// prepared for fast counting. Owned by the run (MakeHetRangeAnalyse), built
// once and reused for every population and replica.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "hetrange/slotdrawer.h"
#include "hetrange/slotindex.h"
#include "input/textcells.h"
#include "model/lociclass.h"

struct HetRangeWork {
  int nLoci = 0;
  int columns = 0;  // columns of the sample table (allele slots of the largest population + 1)
  int rows = 0;     // rows of the sample table (one per locus)
  // Sample table: row-major, rows x columns; a cell holds a drawn slot index
  // of the current population.
  std::vector<int> samples;
  // The statistics of a replica come straight from the allele counts;
  // correction[w] = w / (w - 2) in long double.
  std::vector<long double> correction;

  // The current population, prepared by Prepare():
  int slots = 0;  // allele slots (chromosomes) of the population
  // Per locus and slot: (allele id + 1) * 2 + haploid bit; allele id 0
  // (value >> 1 == 0) marks a missing allele. Locus l starts at l * slots.
  std::vector<std::int32_t> code;
  // Distinct sizes of the population per locus: sizes[sizeStart[l] + id].
  std::vector<int> sizes;
  std::vector<int> sizeStart;

  // Counting scratch: copies of each slot code (id * 2 + haploid bit), all 0
  // between loci.
  std::vector<int> counts;

  // Per locus of the current population: whether a valid variance and a
  // valid allele number have been accumulated yet.
  std::vector<char> varSeen;
  std::vector<char> alleleSeen;

  // Index of a draw among the slots (or individuals) drawn from, for the
  // current count; Index(n) rebuilds it when the count changes.
  qvl::SlotIndex slotIndex;
  const qvl::SlotIndex& Index(int n) {
    if (slotIndex.n() != n) slotIndex.Build(n);
    return slotIndex;
  }

  // Draw each locus's slots while counting it instead of filling the sample
  // table first (loci independent, no random discarding).
  bool drawWhileCounting = false;
  // The draws of a replica while counting.
  qvl::SlotDrawer drawer;

  // A line of a replica file built in place: Room(n) gives n writable
  // characters at the end, Commit(p) ends the text at p.
  struct Line {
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
  // Texts of the replica files' cells.
  qvl::FixedTextCache cells;
  // Line buffers of the three replica files.
  Line hetLine;
  Line varLine;
  Line alleleLine;

  // Sizes the tables for the data set.
  void Setup(const Datensatz& data);
  // Prepares population p (1-based) for counting and resets the sample table
  // to the unresampled population (column k holds slot k).
  void Prepare(const Datensatz& data, int p);
};
