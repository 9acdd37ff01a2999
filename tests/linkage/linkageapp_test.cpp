// Whole runs of the program with -ld and -rare private: the same files for
// every thread count and a repeated seed, the files of the other analyses
// as without the options, and the end summary's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

// Runs qvl on a copy of nancycats.dat in a fresh folder of `dir` with the
// given options and returns the console output.
std::string RunIn(const qvltest::TempDir& dir, const std::string& name, std::vector<std::string> options) {
  const std::string folder = dir.file(name);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(qvltest::ExamplePath("nancycats.dat"), folder + "/nancycats.dat");
  std::vector<std::string> args = {"-i", "nancycats.dat"};
  args.insert(args.end(), options.begin(), options.end());
  const qvltest::RunResult r = qvltest::RunQvl(args, folder);
  EXPECT_EQ(r.status, 1) << r.output;
  return r.output;
}

std::string ResultFile(const qvltest::TempDir& dir, const std::string& name, const std::string& file) {
  return qvltest::ReadFile(dir.file(name) + "/nancycats.dat_QVLresult00/" + file);
}

TEST(LinkageRun, SameFilesForEveryThreadCountAndOthersUnchanged) {
  qvltest::TempDir dir;
  const std::vector<std::string> words = {"-ld",   "batches=10", "iterations=500", "dememorization=200",
                                          "-rare", "private",    "-seed",          "17"};
  std::vector<std::string> one = words, four = words;
  one.insert(one.end(), {"-threads", "1"});
  four.insert(four.end(), {"-threads", "4"});
  const std::string console = RunIn(dir, "one", one);
  RunIn(dir, "four", four);
  RunIn(dir, "plain", {"-seed", "17", "-threads", "4"});
  EXPECT_NE(console.find("\nLD: "), std::string::npos) << console;
  EXPECT_NE(console.find(" of 36 locus pairs significant at FDR 0.05\n"), std::string::npos) << console;
  for (const char* file :
       {"Hardy-Weinberg/LD_genotypic_p.xls", "Hardy-Weinberg/LD_genotypic_se.xls", "Hardy-Weinberg/PrivateAlleles.xls",
        "Hardy-Weinberg/PrivateRichness.xls", "Hardy-Weinberg/PrivateAlleleList.xls",
        "Hardy-Weinberg/LD_private_details.txt", "results.tsv"}) {
    const std::string a = ResultFile(dir, "one", file);
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_EQ(a, ResultFile(dir, "four", file)) << file;
  }
  // The chain ran on some tables of this data set.
  EXPECT_NE(ResultFile(dir, "one", "Hardy-Weinberg/LD_private_details.txt").find("\tchain ("), std::string::npos);
  for (const char* file : {"Allelecount/Allelecount.xls", "Summary.xls", "Single_data/AllelicRichness.xls"})
    EXPECT_EQ(ResultFile(dir, "one", file), ResultFile(dir, "plain", file)) << file;
  // The tidy table of the plain run is the start of the other's, apart from
  // the rows of the new analyses.
  const std::string plain = ResultFile(dir, "plain", "results.tsv");
  std::string others;
  std::size_t start = 0;
  const std::string tidy = ResultFile(dir, "one", "results.tsv");
  while (start < tidy.size()) {
    const std::size_t end = tidy.find('\n', start) + 1;
    const std::string line = tidy.substr(start, end - start);
    if (line.rfind("linkage disequilibrium\t", 0) != 0 && line.rfind("private alleles\t", 0) != 0) others += line;
    start = end;
  }
  EXPECT_EQ(others, plain);
}

}  // namespace
