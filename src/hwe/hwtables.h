// The results of the Hardy-Weinberg analysis over every cell: the
// combinations over loci and populations, their q-values, the mean Fis
// with its interval, and the writers of the tables and the collector's rows.
#pragma once

#include <string>
#include <vector>

#include "hwe/hwkernel.h"
#include "numeric/locusboot.h"
#include "output/resultfolder.h"
#include "report/results.h"

namespace qvl {
namespace hwe {

// The three tests, in the order of their tables.
enum Test { kProbability = 0, kDeficit = 1, kExcess = 2, kTests = 3 };

// One test over the cells: combined p-values over loci (per population),
// over populations (per locus) and over all, and the q-values of each family.
struct Combined {
  std::vector<double> overLoci, overPops;  // per population, per locus
  double overAll = 0;
  std::vector<int> overLociN, overPopsN;  // individuals of the combined cells
  int overAllN = 0;
  std::vector<double> qCells, qOverLoci, qOverPops;
};

struct Analysis {
  int pops = 0, loci = 0;
  std::vector<std::string> popNames, locusNames;
  ChainSettings chain;
  std::vector<CellResult> cells;  // locus-major: Index(p, l)
  std::vector<double> he, ho;     // NaN undefined
  Combined combined[kTests];
  std::vector<double> fisMean, fisLow, fisHigh;  // per population
  std::vector<int> fisLoci;                      // loci with a defined Fis
  // Null-allele frequencies per cell: Chakraborty, Brookfield 1, EM.
  std::vector<double> nulls[3];

  std::size_t Index(int p, int l) const { return static_cast<std::size_t>(l) * pops + p; }
  // The p-value of test `t` in a cell.
  double P(int t, int p, int l) const;
  double Se(int t, int p, int l) const;
  // Fisher's combinations, q-values and the Fis means (replicates of the loci from `boot`).
  void Combine(const LocusBootstrap& boot);
  // The tables of the sub-folder.
  void WriteTables(ResultFolders& run, const Folder& folder) const;
  void AddRows(report::Results& results) const;
};

// The names of the tables.
extern const char* const kTestFiles[kTests];
extern const char* const kDetailsFile;
extern const char* const kFisFile;
extern const char* const kNullFile;

}  // namespace hwe
}  // namespace qvl
