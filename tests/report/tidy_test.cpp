// results.tsv: read by R and Python without options, and its values equal
// the specified files of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "report/results.h"
#include "reportrun.h"
#include "testsupport.h"

namespace {

using reporttest::NancycatsResult;

// NA becomes NaN, which fails every EXPECT_NEAR, so a missing value cannot pass for a number.
double Number(const std::string& text) { return text == "NA" ? NAN : std::stod(text); }

TEST(TidyTable, PythonCsvReadsEveryRowWithTheThirteenColumns) {
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  ASSERT_FALSE(NancycatsResult().empty());
  int status = 0;
  const std::string out = reporttest::Shell(
      "/usr/bin/python3 -c \"import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline=''),dialect='excel-tab'))\n"
      "print(len(rows)-1, set(len(r) for r in rows), '|'.join(rows[0]))\" '" +
          NancycatsResult() + "/results.tsv'",
      &status);
  ASSERT_EQ(status, 0) << out;
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  EXPECT_EQ(out, std::to_string(tidy.rows.size()) +
                     " {13} analysis|statistic|population|population2|locus|value|p_value|n|locus2|ci_low|ci_high|"
                     "p_se|q_value\n");
}

TEST(TidyTable, RReadDelimReadsEveryRowWithNumericValues) {
  if (!reporttest::Have("Rscript")) GTEST_SKIP() << "R is not installed (Debian package r-base-core)";
  ASSERT_FALSE(NancycatsResult().empty());
  int status = 0;
  const std::string out = reporttest::Shell(
      "Rscript -e \"t <- read.delim(commandArgs(TRUE)[1]); cat(nrow(t), ncol(t), is.numeric(t\\$value), "
      "is.numeric(t\\$p_value), sum(is.na(t\\$value)) < nrow(t), '\\n')\" '" +
          NancycatsResult() + "/results.tsv' 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  EXPECT_EQ(out, std::to_string(tidy.rows.size()) + " 13 TRUE TRUE TRUE \n");
}

// Every Ho and He of Summary.xls (columns 4 and 5 after the two locus names
// and the population) is in the tidy table, to the file's six decimals.
TEST(TidyTable, HeterozygositiesEqualSummary) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  std::istringstream in(qvltest::ReadFile(NancycatsResult() + "/Summary.xls"));
  std::string line;
  std::getline(in, line);
  int compared = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) c.push_back(cell);
    ASSERT_GE(c.size(), 5u);
    // The columns count from zero here, so 3 and 4 are the fourth and fifth cells of the line.
    for (const auto& [statistic, column] : {std::pair<const char*, int>{"Ho", 3}, {"He", 4}}) {
      // The locus comes last in the key, and NA fills the second population, which these
      // statistics do not have.
      const auto* row = tidy.Find(std::string("descriptive|") + statistic + "|" + c[2] + "|NA|" + c[0]);
      ASSERT_NE(row, nullptr) << statistic << " " << c[2] << " " << c[0];
      // This has to be tested first, as std::stod throws on "n.d.".
      if (c[static_cast<std::size_t>(column)] == "n.d.") {
        EXPECT_EQ((*row)[5], "NA");
      } else {
        // Half a unit of the sixth decimal, the most that rounding in the file can change.
        EXPECT_NEAR(Number((*row)[5]), std::stod(c[static_cast<std::size_t>(column)]), 5e-7);
      }
      ++compared;
    }
  }
  // Two statistics for 17 populations at 9 loci make 306 comparisons. Without this count, a
  // Summary.xls with no data lines would pass.
  EXPECT_EQ(compared, 2 * 17 * 9);
}

// Pairwise Fst with the raw p-values (upper triangle of the p-value table)
// and the corrected ones (lower triangle, "n.s." above 0.05).
TEST(TidyTable, PairwiseFstAndPValuesEqualThePValueTable) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  std::istringstream in(qvltest::ReadFile(NancycatsResult() + "/F-Statistic/FST_WC84-pValue.xls"));
  std::vector<std::vector<std::string>> fst, p;
  std::string line;
  std::vector<std::vector<std::string>>* into = nullptr;
  while (std::getline(in, line)) {
    if (line == "Fst-values:")
      into = &fst;
    else if (line == "P-values:")
      into = &p;
    else if (!line.empty() && into != nullptr) {
      std::vector<std::string> c;
      std::istringstream cells(line);
      std::string cell;
      while (std::getline(cells, cell, '\t')) c.push_back(cell);
      into->push_back(c);
    }
  }
  ASSERT_EQ(fst.size(), 17u);
  ASSERT_EQ(p.size(), 17u);
  for (std::size_t i = 0; i < 17; ++i)
    for (std::size_t j = i + 1; j < 17; ++j) {
      const std::string pair = fst[i][0] + "|" + fst[j][0] + "|all";
      const auto* row = tidy.Find("pairwise F|Fst|" + pair);
      ASSERT_NE(row, nullptr) << pair;
      EXPECT_NEAR(Number((*row)[5]), std::stod(fst[i][j + 1]), 5e-7) << pair;
      EXPECT_NEAR(Number((*row)[6]), std::stod(p[i][j + 1]), 5e-7) << pair;
      const auto* corrected = tidy.Find("pairwise F|Fst p corrected for pairs|" + pair);
      ASSERT_NE(corrected, nullptr) << pair;
      const std::string& text = p[j][i + 1];
      if (text == "n.s.")
        EXPECT_GT(Number((*corrected)[5]), 0.05) << pair;
      else
        EXPECT_NEAR(Number((*corrected)[5]), std::stod(text), 5e-7) << pair;
    }
}

// Population distances to the matrix file's five decimals; global Fst with its p-value.
TEST(TidyTable, DistancesAndGlobalFstEqualTheirFiles) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  std::istringstream in(qvltest::ReadFile(NancycatsResult() + "/Distance_data/POSA_Pop.txt"));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::vector<std::vector<double>> d;
  for (int r = 0; r < 17 && std::getline(in, line); ++r) {
    std::string label = line.substr(0, 10);
    names.push_back(label.substr(label.find_first_not_of(' ')));
    std::istringstream cells(line.substr(10));
    d.emplace_back();
    double v = 0;
    while (cells >> v) d.back().push_back(v);
  }
  ASSERT_EQ(names.size(), 17u);
  for (std::size_t i = 0; i < 17; ++i)
    for (std::size_t j = i + 1; j < 17; ++j) {
      const auto* row = tidy.Find("population distance|POSA|" + names[i] + "|" + names[j] + "|all");
      ASSERT_NE(row, nullptr);
      EXPECT_NEAR(Number((*row)[5]), d[i][j], 5e-6);
    }
  const std::string glob = qvltest::ReadFile(NancycatsResult() + "/F-Statistic/GlobFst.xls");
  const std::string key = "global Fst over all loci:\t";
  const std::size_t at = glob.find(key);
  ASSERT_NE(at, std::string::npos);
  std::istringstream cells(glob.substr(at + key.size()));
  double value = 0, p = 0;
  cells >> value >> p;
  const auto* row = tidy.Find("global F|Fst|all|NA|all");
  ASSERT_NE(row, nullptr);
  EXPECT_NEAR(Number((*row)[5]), value, 5e-7);
  EXPECT_NEAR(Number((*row)[6]), p, 5e-7);
}

// The lines of a tab-separated result file, split into cells.
std::vector<std::vector<std::string>> FileCells(const std::string& path) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(qvltest::ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // An empty line still adds an entry, without cells, so positions in the result match the lines
    // of the file.
    lines.emplace_back();
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) lines.back().push_back(cell);
  }
  return lines;
}

// The tidy row of `key` holds the value of a file cell: NA for "n.d.", else
// the number to the file's precision.
void ExpectValue(const reporttest::Tidy& tidy, const std::string& key, std::string cell, double tolerance) {
  const auto* row = tidy.Find(key);
  // On a missing row this leaves the helper alone; the calling test goes on with its next cell.
  ASSERT_NE(row, nullptr) << key;
  // Numbers and "n.d." may be padded on the left, and the comparison below needs the bare text.
  cell.erase(0, cell.find_first_not_of(' '));
  if (cell == "n.d.")
    EXPECT_EQ((*row)[5], "NA") << key;
  else
    EXPECT_NEAR(Number((*row)[5]), std::stod(cell), tolerance) << key;
}

// Every cell of the GST sheet: six rows per locus, and the two rows over loci.
TEST(TidyTable, GstEqualsTheGstSheet) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  const auto lines = FileCells(NancycatsResult() + "/Single_data/GST.xls");
  ASSERT_GE(lines.size(), 2u);
  const std::vector<std::string>& loci = lines[0];  // "", locus names
  int perLocus = 0, overLoci = 0;
  for (const auto& c : lines) {
    if (c.empty() || c[0].empty()) continue;
    if (c[0] == "Gst Hamrick and Godt" || c[0] == "Gst Nei") {
      ASSERT_EQ(c.size(), 3u);
      ExpectValue(tidy, "Gst|" + c[0] + "|all|NA|all", c[1], 5e-7);
      ExpectValue(tidy, "Gst|Gst'" + c[0].substr(3) + "|all|NA|all", c[2], 5e-7);
      overLoci += 2;
      continue;
    }
    ASSERT_EQ(c.size(), 10u) << c[0];
    for (std::size_t l = 1; l < c.size(); ++l) {
      ExpectValue(tidy, "Gst|" + c[0] + "|all|NA|" + loci[l], c[l], 5e-7);
      ++perLocus;
    }
  }
  EXPECT_EQ(perLocus, 6 * 9);
  EXPECT_EQ(overLoci, 4);
}

// F-beta: the population-specific values on the diagonal of Beta_POP.xls,
// the pairwise ones off it.
TEST(TidyTable, FBetaEqualsBetaPop) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  const auto lines = FileCells(NancycatsResult() + "/F-Statistic/Beta_POP.xls");
  ASSERT_EQ(lines.size(), 18u);
  const std::vector<std::string>& names = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 18u);
    ExpectValue(tidy, "F-beta|beta|" + names[i] + "|NA|all", lines[i][i], 5e-7);
    for (std::size_t j = i + 1; j < lines.size(); ++j)
      ExpectValue(tidy, "F-beta|beta pair|" + names[i] + "|" + names[j] + "|all", lines[i][j], 5e-7);
  }
}

// Fst of each pair at each locus, to the file's five decimals.
TEST(TidyTable, PairFstPerLocusEqualsFstPerLocus) {
  ASSERT_FALSE(NancycatsResult().empty());
  const reporttest::Tidy tidy = reporttest::ReadTidy(NancycatsResult() + "/results.tsv");
  const auto lines = FileCells(NancycatsResult() + "/F-Statistic/Fst_per_locus.xls");
  ASSERT_GE(lines.size(), 2u);
  const std::vector<std::string>& loci = lines[0];  // "", "", locus names; then a second line of names
  int compared = 0;
  // Data starts after the two heading lines.
  for (std::size_t k = 2; k < lines.size(); ++k) {
    const auto& c = lines[k];
    // Two population names and nine loci.
    ASSERT_EQ(c.size(), 11u);
    for (std::size_t l = 2; l < c.size(); ++l) {
      ExpectValue(tidy, "pairwise F|Fst|" + c[0] + "|" + c[1] + "|" + loci[l], c[l], 5e-6);
      ++compared;
    }
  }
  // 17 populations form 136 pairs, which gives 1224 values at nine loci.
  EXPECT_EQ(compared, 17 * 16 / 2 * 9);
}

// Individual distances are summarised: the tidy rows hold the range, mean
// and number of the defined pairs of each matrix file, and the histogram
// figure counts every defined pair once.
TEST(TidyTable, IndividualDistancesAreSummarisedFromTheirMatrices) {
  ASSERT_FALSE(reporttest::IndividualResult().empty());
  const std::string folder = reporttest::IndividualResult();
  const reporttest::Tidy tidy = reporttest::ReadTidy(folder + "/results.tsv");
  const std::string html = qvltest::ReadFile(folder + "/report.html");
  for (const std::string measure : {"POSA", "DSG"}) {
    std::istringstream in(qvltest::ReadFile(folder + "/Distance_data/" + measure + "_Ind.txt"));
    int n = 0;
    in >> n;
    ASSERT_EQ(n, 237);
    std::string line;
    std::getline(in, line);
    std::vector<std::vector<double>> d;
    for (int r = 0; r < n && std::getline(in, line); ++r) {
      std::istringstream cells(line.substr(10));
      d.emplace_back();
      double v = 0;
      while (cells >> v) d.back().push_back(v);
      ASSERT_EQ(d.back().size(), 237u);
    }
    ASSERT_EQ(d.size(), 237u);
    long defined = 0;
    double lo = 1e300, hi = -1e300, sum = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double v = d[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        if (v == -32767.0) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        ++defined;
      }
    ASSERT_GT(defined, 0);
    const std::pair<const char*, double> parts[3] = {{"minimum", lo}, {"mean", sum / defined}, {"maximum", hi}};
    for (const auto& [part, value] : parts) {
      const auto* row = tidy.Find("individual distance|" + measure + " " + part + "|NA|NA|all");
      ASSERT_NE(row, nullptr) << measure << " " << part;
      EXPECT_NEAR(Number((*row)[5]), value, 1e-5) << measure << " " << part;
      EXPECT_EQ((*row)[7], std::to_string(defined)) << measure << " " << part;
    }
    // No row per pair of individuals.
    for (const auto& row : tidy.rows) EXPECT_NE(row[1], measure) << "a pair row of " << measure;
    const std::string svg = qvltest::ReadFile(folder + "/report_ind_" + measure + ".svg");
    long counted = 0;
    // Each bar's title: "FROM to TO: N pairs".
    for (std::size_t at = svg.find("<title>"); at != std::string::npos; at = svg.find("<title>", at + 1)) {
      const std::size_t end = svg.find(" pairs</title>", at), colon = svg.find(": ", at);
      if (end != std::string::npos && colon < end && end - at < 60)
        counted += std::stol(svg.substr(colon + 2, end - colon - 2));
    }
    EXPECT_EQ(counted, defined) << measure;
    EXPECT_NE(html.find("report_ind_" + measure + ".svg"), std::string::npos) << measure;
  }
}

// -report off: neither the report nor the tidy table.
TEST(TidyTable, ReportOffWritesNeither) {
  // A run of its own, because the shared results are made with the report on.
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("data.dat"), qvltest::ReadFile(qvltest::DataPath("app/small.dat")));
  const qvltest::RunResult run = qvltest::RunQvl({"-i", "data.dat", "-report", "off"}, dir.path());
  ASSERT_EQ(run.status, 1);
  // Shows that the run did write its folder under this name; otherwise the two checks for absent
  // files would pass without meaning anything.
  EXPECT_TRUE(qvltest::FileExists(dir.file("data.dat_QVLresult00/Summary.xls")));
  EXPECT_FALSE(qvltest::FileExists(dir.file("data.dat_QVLresult00/report.html")));
  EXPECT_FALSE(qvltest::FileExists(dir.file("data.dat_QVLresult00/results.tsv")));
}

}  // namespace

// One family of tests in the collector: a row without a p-value stays out
// of the family and gets no q-value; the others get Benjamini-Hochberg's,
// worked by hand: p = 0.01, 0.04, 0.04, 1 of m = 4 give m p / rank = 0.04,
// 0.08, 0.0533, 1, and from the largest p down the running minimum
// 1, 0.0533 (both ties), 0.04.
TEST(TidyTable, QValuesOfAFamilyOfRows) {
  qvl::report::Results r;
  const double p[5] = {0.04, 0.01, qvl::report::kNA, 1.0, 0.04};
  std::vector<qvl::report::Row*> family;
  for (int k = 0; k < 5; ++k) family.push_back(&r.Add("pairwise F", "Fst", 0, k + 1, qvl::report::kAll, 0.1, p[k]));
  qvl::report::AssignQValues(family);
  EXPECT_DOUBLE_EQ(4 * 0.04 / 3, family[0]->q);
  EXPECT_DOUBLE_EQ(0.04, family[1]->q);
  EXPECT_TRUE(std::isnan(family[2]->q));
  EXPECT_DOUBLE_EQ(1.0, family[3]->q);
  EXPECT_DOUBLE_EQ(4 * 0.04 / 3, family[4]->q);
}
