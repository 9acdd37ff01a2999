// The Hardy-Weinberg analysis as a run writes it: the same files for every
// thread count and a repeated seed, Fis equal to the tabular summary's
// Fis,Pop where no individual is left out, and the rows of results.tsv.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using qvltest::ReadFile;
using qvltest::RunQvl;
using qvltest::TempDir;

const char* const kFiles[] = {"HW_ProbabilityTest.xls",    "HW_HeterozygoteDeficit.xls",
                              "HW_HeterozygoteExcess.xls", "HW_Fis.xls",
                              "HW_NullAlleles.xls",        "HW_Details.txt"};

std::vector<std::vector<std::string>> Table(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream l(line);
    while (std::getline(l, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

// Runs -hwe on a copy of a bundled data set; the result folder.
std::string RunHwe(const TempDir& dir, const std::string& data, const std::vector<std::string>& extra) {
  qvltest::WriteFile(dir.file(data), ReadFile(qvltest::ExamplePath(data)));
  std::vector<std::string> args = {"-i" + data,           "-hwe",  "batches=5", "iterations=2000",
                                   "dememorization=1000", "-seed", "11"};
  args.insert(args.end(), extra.begin(), extra.end());
  const qvltest::RunResult r = RunQvl(args, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  return dir.file(data + "_QVLresult00");
}

TEST(HardyWeinbergRun, SameFilesForEveryThreadCountAndSeed) {
  TempDir one, four, again;
  const std::string a = RunHwe(one, "swallowtails.dat", {"-threads", "1"});
  const std::string b = RunHwe(four, "swallowtails.dat", {"-threads", "4"});
  const std::string c = RunHwe(again, "swallowtails.dat", {"-threads", "3"});
  for (const char* f : kFiles) {
    const std::string text = ReadFile(a + "/Hardy-Weinberg/" + f);
    EXPECT_FALSE(text.empty()) << f;
    EXPECT_EQ(text, ReadFile(b + "/Hardy-Weinberg/" + f)) << f;
    EXPECT_EQ(text, ReadFile(c + "/Hardy-Weinberg/" + f)) << f;
  }
  // The chain ran somewhere, so the identity is not that of exact values only.
  EXPECT_NE(ReadFile(a + "/Hardy-Weinberg/HW_Details.txt").find("\tchain\t"), std::string::npos);
}

// Fis of a cell without haploid-marked, half-typed or untyped individuals
// is the tabular summary's Fis,Pop of that locus and population.
TEST(HardyWeinbergRun, FisIsTheSummaryFis) {
  TempDir dir;
  const std::string folder = RunHwe(dir, "nancycats.dat", {});
  const auto summary = Table(ReadFile(folder + "/Summary.xls"));
  const auto fis = Table(ReadFile(folder + "/Hardy-Weinberg/HW_Fis.xls"));
  const auto details = Table(ReadFile(folder + "/Hardy-Weinberg/HW_Details.txt"));
  ASSERT_GT(summary.size(), 1u);
  std::size_t fisColumn = 0, popColumnOfSummary = 0;
  for (std::size_t k = 0; k < summary[0].size(); ++k)
    if (summary[0][k] == "Fis,Pop")
      fisColumn = k;
    else if (summary[0][k] == "Pop.name")
      popColumnOfSummary = k;
  ASSERT_GT(fisColumn, 0u);
  std::map<std::pair<std::string, std::string>, bool> complete;
  for (std::size_t r = 1; r < details.size(); ++r)
    if (details[r].size() > 8) complete[{details[r][0], details[r][1]}] = details[r][5] == "0" && details[r][6] == "0";
  std::map<std::string, std::size_t> popColumn;
  for (std::size_t k = 1; k < fis[0].size(); ++k) popColumn[fis[0][k]] = k;
  std::map<std::string, std::size_t> locusRow;
  for (std::size_t r = 1; r < fis.size(); ++r) locusRow[fis[r][0]] = r;
  int compared = 0;
  for (std::size_t r = 1; r < summary.size(); ++r) {
    const std::string& locus = summary[r][0];
    const std::string& pop = summary[r][popColumnOfSummary];
    if (!complete[{locus, pop}]) continue;
    EXPECT_EQ(fis[locusRow[locus]][popColumn[pop]], summary[r][fisColumn]) << locus << " " << pop;
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

// Chakraborty's and Brookfield's estimates from He and Ho as the tabular
// summary prints them (to its six decimals).
TEST(HardyWeinbergRun, NullAllelesFromTheSummaryHeterozygosities) {
  TempDir dir;
  const std::string folder = RunHwe(dir, "nancycats.dat", {});
  const auto summary = Table(ReadFile(folder + "/Summary.xls"));
  const auto nulls = Table(ReadFile(folder + "/Hardy-Weinberg/HW_NullAlleles.xls"));
  std::map<std::string, std::size_t> column;
  for (std::size_t k = 0; k < summary[0].size(); ++k) column[summary[0][k]] = k;
  // Blocks: title, header, one line per locus; an empty line between blocks.
  const std::size_t loci = 9;
  std::map<std::string, std::size_t> popColumn;
  for (std::size_t k = 1; k < nulls[1].size(); ++k) popColumn[nulls[1][k]] = k;
  int compared = 0;
  for (std::size_t r = 1; r < summary.size(); ++r) {
    const std::string& pop = summary[r][column["Pop.name"]];
    const double ho = std::atof(summary[r][column["Het obs"]].c_str());
    const double he = std::atof(summary[r][column["Het exp"]].c_str());
    std::size_t locus = 0;
    while (locus < loci && nulls[2 + locus][0] != summary[r][0]) ++locus;
    ASSERT_LT(locus, loci);
    const std::string& chakraborty = nulls[2 + locus][popColumn[pop]];
    const std::string& brookfield = nulls[2 + loci + 3 + locus][popColumn[pop]];
    ++compared;
    if (he + ho <= 0) {  // a monomorphic sample: Chakraborty's ratio is 0 / 0
      EXPECT_EQ(chakraborty, "n.d.") << pop;
      continue;
    }
    EXPECT_NEAR(std::atof(chakraborty.c_str()), (he - ho) / (he + ho), 1e-5) << pop;
    EXPECT_NEAR(std::atof(brookfield.c_str()), (he - ho) / (1 + he), 1e-5) << pop;
  }
  EXPECT_EQ(compared, 17 * 9);
}

// The rows of results.tsv: names as documented, the combined rows with
// "all", standard errors 0 for exact cells, q-values within [p, 1].
TEST(HardyWeinbergRun, TidyRows) {
  TempDir dir;
  const std::string folder = RunHwe(dir, "nancycats.dat", {});
  const auto rows = Table(ReadFile(folder + "/results.tsv"));
  ASSERT_FALSE(rows.empty());
  std::map<std::string, int> count;
  int combined = 0, fisMeans = 0;
  for (const auto& row : rows) {
    if (row.size() < 13 || row[0] != "hardy-weinberg") continue;
    ++count[row[1]];
    EXPECT_EQ(row[3], "NA");
    EXPECT_EQ(row[8], "NA");
    const bool test = row[1] == "probability test" || row[1].rfind("heterozygote", 0) == 0;
    if (test) {
      EXPECT_EQ(row[5], "NA");
      if (row[2] == "all" || row[4] == "all") ++combined;
      if (row[6] != "NA" && row[12] != "NA") {
        EXPECT_GE(std::atof(row[12].c_str()) + 1e-12, std::atof(row[6].c_str()));
        EXPECT_LE(std::atof(row[12].c_str()), 1.0);
      }
    } else {
      EXPECT_EQ(row[6], "NA");
    }
    if (row[1] == "Fis (W&C)" && row[4] == "all") {
      ++fisMeans;
      EXPECT_NE(row[9], "NA");
      EXPECT_LE(std::atof(row[9].c_str()), std::atof(row[5].c_str()));
      EXPECT_GE(std::atof(row[10].c_str()), std::atof(row[5].c_str()));
    }
  }
  // nancycats: 17 populations, 9 loci.
  for (const char* s : {"probability test", "heterozygote deficit", "heterozygote excess"})
    EXPECT_EQ(count[s], 17 * 9 + 17 + 9 + 1) << s;
  EXPECT_EQ(count["Fis (W&C)"], 17 * 9 + 17);
  for (const char* s : {"null alleles (Chakraborty)", "null alleles (Brookfield 1)", "null alleles (EM)"})
    EXPECT_EQ(count[s], 17 * 9) << s;
  EXPECT_EQ(combined, 3 * (17 + 9 + 1));
  EXPECT_EQ(fisMeans, 17);
}

}  // namespace
