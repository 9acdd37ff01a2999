// Builders for the descriptive-statistics tests: small data sets made
// directly with Datensatz, and an analysis object whose result folder is a
// temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/analysedataobj.h"
#include "testsupport.h"

namespace statstest {

// One individual: its information word (group * 2 + haploid flag) and its
// genotypes, one "a/b" per locus separated by blanks; "-" is a missing allele.
// With one chromosome per locus ("120") only that chromosome is added.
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

// A data set with the given locus names and populations.
std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops);

// An analysis object on a data set, with a temporary result folder as the
// working folder and an open run log there. The previous working folder is
// restored afterwards.
class StatsRun {
 public:
  explicit StatsRun(std::unique_ptr<Datensatz> data, int columnFormat = 1);
  ~StatsRun();
  AnalyseDataObj& obj() { return *obj_; }
  // Content of a file below the result folder ("" when absent).
  std::string Read(const std::string& relative) const { return qvltest::ReadFile(dir_.file(relative)); }
  bool Exists(const std::string& relative) const { return qvltest::FileExists(dir_.file(relative)); }
  const std::string& path() const { return dir_.path(); }
  // The run log's content so far.
  std::string Log();

 private:
  qvltest::TempDir dir_;
  qvltest::KeepCwd cwd_;
  std::unique_ptr<AnalyseDataObj> obj_;
};

}  // namespace statstest
