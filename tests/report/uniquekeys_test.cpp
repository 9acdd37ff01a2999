// Populations are keyed uniquely in the tidy table, the report and the
// trees: a repeated name gets "#k", and a name that reads as the pooled
// "all" or as R's missing value "NA" gets "#1".
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "report/results.h"
#include "reportrun.h"
#include "testsupport.h"

namespace {

using qvl::report::UniqueKeys;
using Names = std::vector<std::string>;

TEST(UniqueKeys, RepeatedAndReservedNamesGetASuffix) {
  const struct {
    Names names;
    Names keys;
  } cases[] = {
      {{"A", "B", "C"}, {"A", "B", "C"}},
      {{"A B", "x", "A B", "A B"}, {"A B", "x", "A B#2", "A B#3"}},
      {{"all", "NA", "all"}, {"all#1", "NA#1", "all#2"}},
      // A key is never the name of another population.
      {{"A", "A", "A#2"}, {"A", "A#3", "A#2"}},
      {{"all#1", "all"}, {"all#1", "all#2"}},
      {{"", ""}, {"", "#2"}},
      // Only the exact texts are reserved.
      {{"All", "na", "N/A"}, {"All", "na", "N/A"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UniqueKeys(c.names), c.keys);
    const Names keys = UniqueKeys(c.names);
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
  }
}

// The cells of the first population column of results.tsv that are not "NA".
std::set<std::string> PopulationCells(const reporttest::Tidy& tidy) {
  std::set<std::string> cells;
  for (const auto& row : tidy.rows)
    if (row.size() > 2) cells.insert(row[2]);
  return cells;
}

TEST(UniqueKeys, TidyTableReportAndTreesOfARun) {
  qvltest::TempDir dir;
  std::string data = "2\t\t\t.\t.\n\t\t\tL1\tL1b\n";
  const char* const rows[] = {"A B\td\t1\t120\t122", "A B\td\t1\t120\t124", "all\td\t1\t122\t124",
                              "NA\td\t1\t124\t124",  "x\td\t1\t120\t120",   "A B\td\t1\t126\t122"};
  for (const char* row : rows) data += std::string(row) + "\n";
  qvltest::WriteFile(dir.file("u.dat"), data);
  const qvltest::RunResult run = qvltest::RunQvl({"-i", "u.dat", "-dist", "population", "POSA"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string folder = dir.file("u.dat_QVLresult00");
  const reporttest::Tidy tidy = reporttest::ReadTidy(folder + "/results.tsv");
  // No two rows with the same key, and the populations under their keys.
  EXPECT_EQ(tidy.index.size(), tidy.rows.size());
  EXPECT_EQ(PopulationCells(tidy), (std::set<std::string>{"A B", "A B#2", "all#1", "NA#1", "x", "all"}));
  EXPECT_NE(tidy.Find("population distance|POSA|A B|A B#2|all"), nullptr);
  const std::string html = qvltest::ReadFile(folder + "/report.html");
  EXPECT_NE(html.find("<td class=\"name\">A B#2</td>"), std::string::npos);
  const std::string tree = qvltest::ReadFile(folder + "/tree_dist_POSA.nwk");
  for (const char* leaf : {"'A B'", "'A B#2'", "all#1", "NA#1"}) EXPECT_NE(tree.find(leaf), std::string::npos) << tree;
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  int status = 0;
  reporttest::Shell("/usr/bin/python3 -c 'import Bio.Phylo' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "Biopython is not installed (Debian package python3-biopython)";
  const std::string leaves = reporttest::Shell(
      "/usr/bin/python3 -c \"import sys\nfrom Bio import Phylo\n"
      "print('|'.join(sorted(t.name for t in Phylo.read(sys.argv[1],'newick').get_terminals())))\" '" +
          folder + "/tree_dist_POSA.nwk'",
      &status);
  ASSERT_EQ(status, 0) << leaves;
  EXPECT_EQ(leaves, "A B|A B#2|NA#1|all#1|x\n");
}

}  // namespace
