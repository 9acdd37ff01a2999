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
std::unique_ptr<Datensatz> ParseDataFile(const std::string& path, int& columnFormat);

using qvltest::CountersOf;

// An analysis object on a data set in a fresh temporary folder (the working
// folder while the object lives), counters built, permutations off.
class Session {
 public:
  explicit Session(std::unique_ptr<Datensatz> data, int columnFormat = 1,
                   const std::string& dataName = "test.dat");
  ~Session();
  AnalyseDataObj& obj() { return *obj_; }
  std::string Read(const std::string& name) const { return qvltest::ReadFile(dir_.file(name)); }
  bool Exists(const std::string& name) const { return qvltest::FileExists(dir_.file(name)); }

 private:
  qvltest::TempDir dir_;
  qvltest::KeepCwd cwd_;
  std::unique_ptr<AnalyseDataObj> obj_;
};

}  // namespace fstbtest
