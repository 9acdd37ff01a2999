// Builders for the global F-statistics tests: data sets made directly with
// Datensatz (by hand or from a data file), and an analysis object working
// in a temporary folder with its counters built.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datasets.h"

namespace fstbtest {

// One individual: haploid mark and one "a/b" genotype per locus separated by
// blanks; "-" is a missing allele.
struct Ind {
  std::string genotypes;
  bool haploid = false;
};

struct Pop {
  std::string name;
  std::vector<Ind> inds;
};

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops);

// Loads a data file through the program's check and reader; sets columnFormat.
using qvltest::CountersOf;
using qvltest::LoadDataFile;

// An analysis run (temporary result and working folder, run log) with the
// counters built and permutations off.
class Session : public qvltest::AnalysisRun {
 public:
  explicit Session(std::unique_ptr<Datensatz> data, int columnFormat = 1, const std::string& dataName = "test.dat");
};

}  // namespace fstbtest
