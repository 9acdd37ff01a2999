// Shared pieces of the benchmarks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/loaddata.h"
#include "core/analysedataobj.h"
#include "numeric/randsci.h"

namespace qvlbench {

// Sends standard output to /dev/null while it lives: the analyses print
// progress marks and messages that would bury the timing output.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

// Writes the large generated data set of the resampling benchmarks as a data
// file: individuals spread evenly over the populations, per locus 12 allele
// sizes with population-specific frequencies, 3 % of the genotypes missing
// (the same draws as the distance benchmark's synthetic set). Returns false
// when the file cannot be written.
inline bool WriteLargeDataFile(const std::string& path, int individuals = 1350, int loci = 678, int pops = 79) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::string line = "2\t\t";
  for (int l = 1; l <= loci; ++l) line += "\t" + std::to_string(2 + l % 3) + "\t.";
  line += "\n\t\t";
  for (int l = 1; l <= loci; ++l) line += "\tloc" + std::to_string(l) + "\tloc" + std::to_string(l) + "b";
  line += "\n";
  std::fputs(line.c_str(), f);
  qvl::RandomGenerator random;
  random.Seed(12345);
  for (int p = 0; p < pops; ++p) {
    const int n = individuals / pops + (p < individuals % pops ? 1 : 0);
    for (int i = 0; i < n; ++i) {
      line = "Pop" + std::to_string(p + 1) + "\td\t1";
      for (int l = 1; l <= loci; ++l) {
        if (random.Next() < 0.03f) {
          line += "\t\t";
          continue;
        }
        for (int c = 0; c < 2; ++c) {
          const float r = random.Next();
          const int k = static_cast<int>(r * r * 12.0f + static_cast<float>((p + l) % 4)) % 12;
          line += "\t" + std::to_string(100 + 2 * k);
        }
      }
      line += "\n";
      std::fputs(line.c_str(), f);
    }
  }
  return std::fclose(f) == 0;
}

// Puts the data file into `folder` (a fresh temporary folder), enters it
// and loads the file with its allele counts, progress output silenced:
// "large" is the generated set (WriteLargeDataFile), any other name a data
// file of the bundled examples. Null when any step fails.
inline std::unique_ptr<AnalyseDataObj> LoadInFolder(const char* folder, const std::string& file) {
  if (file == "large") {
    if (!WriteLargeDataFile(std::string(folder) + "/large") || chdir(folder) != 0) return nullptr;
  } else {
    const std::string copy = std::string("cp '") + QVL_EXAMPLE_DATA + "/" + file + "' '" + folder + "/'";
    if (std::system(copy.c_str()) != 0 || chdir(folder) != 0) return nullptr;
  }
  QuietStdout quiet;
  std::unique_ptr<AnalyseDataObj> data = LoadDataSet(file, "", nullptr);
  if (data) data->CountAllels();
  return data;
}

}  // namespace qvlbench
