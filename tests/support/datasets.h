// Data sets for the tests: built in memory from genotype lists, or loaded
// from a data file through the program's own check and reader; and an
// analysis object that works in a temporary result folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "testsupport.h"

namespace qvltest {

// One individual: its information word (group * 2 + haploid flag) and its
// genotypes, one "a/b" per locus separated by blanks; "-" is a missing
// allele. With one chromosome per locus ("120") only that chromosome is added.
struct Ind {
  int info;
  std::string genotypes;
};

struct Pop {
  std::string name;
  std::vector<Ind> inds;
};

// Information word of an individual of group g, haploid-marked or not.
inline int Info(int group, bool haploid = false) { return group * 2 + (haploid ? 1 : 0); }

// A data set with the given locus names (and repeat units, when given) and populations.
std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops,
                                     const std::vector<int>& repeats = {});

// A sorted counter of the genotypes "a/b a/b ..." of one locus, haploid-flagged or not.
AllelCount Counter(const std::string& genotypes, bool haploid = false);

// Loads a data file with CheckDataFile and GetDataFile (no result folder is
// made); sets columnFormat. Throws when the file is rejected.
std::unique_ptr<Datensatz> LoadDataFile(const std::string& path, int& columnFormat);

// Counters of a data set as the allele count builds them: row 0 pooled, row
// p population p, every counter sorted.
CounterTable CountersOf(const Datensatz& data);

// An analysis object on a data set, with a fresh temporary folder as its
// result folder and working folder, and an open run log there. The previous
// working folder is restored afterwards.
class AnalysisRun {
 public:
  explicit AnalysisRun(std::unique_ptr<Datensatz> data, int columnFormat = 1, const std::string& dataName = "test.dat");
  AnalysisRun(const AnalysisRun&) = delete;
  AnalysisRun& operator=(const AnalysisRun&) = delete;
  AnalyseDataObj& obj() { return *obj_; }
  // Content of a file below the result folder ("" when absent).
  std::string Read(const std::string& relative) const { return ReadFile(dir_.file(relative)); }
  bool Exists(const std::string& relative) const { return FileExists(dir_.file(relative)); }
  const std::string& path() const { return dir_.path(); }
  // The run log's content so far.
  std::string Log();

 private:
  TempDir dir_;
  KeepCwd cwd_;
  std::unique_ptr<AnalyseDataObj> obj_;
};

}  // namespace qvltest
