// Builders for the distance tests: small data sets made directly with
// Datensatz, counters made from genotype lists, and an analysis object whose
// result folder is a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/analysedataobj.h"
#include "testsupport.h"

namespace disttest {

// One individual: its information word (group * 2 + haploid flag) and one
// "a/b" genotype per locus separated by blanks; "-" is a missing allele.
struct Ind {
  int info;
  std::string genotypes;
};

struct Pop {
  std::string name;
  std::vector<Ind> inds;
};

// A data set with the given locus names (repeat units, when given) and populations.
std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops,
                                     const std::vector<int>& repeats = {});

// A sorted counter of the genotypes "a/b a/b ..." (one locus), haploid-flagged or not.
AllelCount Counter(const std::string& genotypes, bool haploid = false);

// An analysis object on a data set, with a temporary result folder as the
// working folder and an open run log there.
class DistRun {
 public:
  explicit DistRun(std::unique_ptr<Datensatz> data, int columnFormat = 1);
  ~DistRun();
  AnalyseDataObj& obj() { return *obj_; }
  std::string Read(const std::string& relative) const { return qvltest::ReadFile(dir_.file(relative)); }
  bool Exists(const std::string& relative) const { return qvltest::FileExists(dir_.file(relative)); }
  const std::string& path() const { return dir_.path(); }
  std::string Log();

 private:
  qvltest::TempDir dir_;
  qvltest::KeepCwd cwd_;
  std::unique_ptr<AnalyseDataObj> obj_;
};

// Splits text into lines (without their line feeds).
std::vector<std::string> Lines(const std::string& text);
// Number of non-overlapping occurrences of needle in text.
int Occurrences(const std::string& text, const std::string& needle);

// One square matrix block of a distance file.
struct MatrixBlock {
  std::vector<std::string> labels;
  std::vector<std::vector<double>> values;
};
// Parses the plain (count-line) blocks of a matrix file.
std::vector<MatrixBlock> ParseMatrices(const std::string& text, int labelWidth);

}  // namespace disttest
