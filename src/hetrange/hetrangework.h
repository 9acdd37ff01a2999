// Working state of one heterozygosity-range run: the sample table, one
// reusable counter per locus and the current population's genotypes
// prepared for fast counting. Owned by the run (MakeHetRangeAnalyse), built
// once and reused for every population and replica.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/lociclass.h"

struct HetRangeWork {
  int nLoci = 0;
  int columns = 0;  // columns of the sample table (allele slots of the largest population + 1)
  int rows = 0;     // rows of the sample table (one per locus)
  // Sample table: row-major, rows x columns; a cell holds a drawn slot index
  // of the current population.
  std::vector<int> samples;
  // One counter per locus, cleared and refilled for every replica.
  std::vector<AllelCount> counters;

  // The current population, prepared by Prepare():
  int slots = 0;  // allele slots (chromosomes) of the population
  // Per locus and slot: (allele id + 1) * 2 + haploid bit; allele id 0
  // (value >> 1 == 0) marks a missing allele. Locus l starts at l * slots.
  std::vector<std::int32_t> code;
  // Distinct sizes of the population per locus: sizes[sizeStart[l] + id].
  std::vector<int> sizes;
  std::vector<int> sizeStart;

  // Counting scratch: copies of each allele id (0 = missing; all 0 between
  // loci) and the ids in order of first appearance.
  std::vector<int> counts;
  std::vector<int> order;

  // Per locus of the current population: whether a valid variance and a
  // valid allele number have been accumulated yet.
  std::vector<char> varSeen;
  std::vector<char> alleleSeen;

  // Draw each locus's slots while counting it instead of filling the sample
  // table first (loci independent, no random discarding).
  bool drawWhileCounting = false;

  // Line buffers of the three replica files.
  std::string hetLine;
  std::string varLine;
  std::string alleleLine;

  // Sizes the tables for the data set.
  void Setup(const Datensatz& data);
  // Prepares population p (1-based) for counting and resets the sample table
  // to the unresampled population (column k holds slot k).
  void Prepare(const Datensatz& data, int p);
};
