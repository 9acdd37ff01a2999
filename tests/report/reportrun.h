// Runs shared by the report tests: the bundled data set through qvl with
// every analysis that feeds the report, once per test executable, and small
// helpers for outside programs.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace reporttest {

// The result folder of nancycats.dat run with population distances (POSA,
// DSG), pairwise (also per locus) and global F-statistics with permutations,
// F-beta and the heterozygosity range; "" when the run failed.
const std::string& NancycatsResult();
// The result folder of nancycats.dat run with individual distances (POSA, DSG).
const std::string& IndividualResult();
// The result folder of nancycats.dat run with population and individual
// distances (POSA, DSG) and 100 bootstrap replicates over loci, seed 5.
const std::string& BootstrapResult();
// The result folder of the small end-to-end fixture, default settings.
const std::string& SmallResult();

// Runs a shell command; its standard output, and its exit status in *status.
std::string Shell(const std::string& command, int* status = nullptr);
// True when the program can be found (an absolute path, or on PATH).
bool Have(const std::string& program);

// One parsed results.tsv: header and rows of cells.
struct Tidy {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  // Key "analysis|statistic|population|population2|locus" -> row index.
  std::map<std::string, std::size_t> index;
  const std::vector<std::string>* Find(const std::string& key) const;
};
Tidy ReadTidy(const std::string& path);

}  // namespace reporttest
