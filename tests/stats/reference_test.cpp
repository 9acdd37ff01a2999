// The real data sets against the peer reference values: corrected expected
// heterozygosity ("Hetexp.xls"), the population mean of the uncorrected one
// (the Hs row of "GST.xls") and the observed heterozygosity ("Summary.xls")
// agree to the six printed decimals. The untyped cell (nancycats P17 at
// fca45) is "n.d." and is left out of the mean.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "app/loaddata.h"
#include "testsupport.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) cells.push_back(cell);
  return cells;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// (population, locus) -> column value of the reference table; "NA" kept as text.
using Table = std::map<std::pair<std::string, std::string>, std::string>;

Table ReadReference(const std::string& path, const std::string& column) {
  const std::vector<std::string> lines = Lines(qvltest::ReadFile(path));
  const std::vector<std::string> header = Split(lines.at(0));
  std::size_t c = 0;
  while (c < header.size() && header[c] != column) ++c;
  Table t;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i]);
    t[{cells.at(0), cells.at(1)}] = cells.at(c);
  }
  return t;
}

// Checks one printed cell against a reference value.
void ExpectCell(const std::string& cell, const std::string& reference, const std::string& where) {
  if (reference == "NA") {
    EXPECT_EQ(cell, "n.d.") << where;
    return;
  }
  ASSERT_NE(cell, "n.d.") << where;
  // Six printed decimals: the printed cell is within half a unit of the last decimal.
  EXPECT_NEAR(std::atof(cell.c_str()), std::atof(reference.c_str()), 5.0000001e-7) << where;
}

class ReferenceData : public testing::TestWithParam<const char*> {};

TEST_P(ReferenceData, HeterozygositiesAgreeWithThePeers) {
  const std::string name = GetParam();
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file(name + ".dat"), qvltest::ReadFile(qvltest::ExamplePath(name + ".dat")));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  testing::internal::CaptureStdout();
  std::unique_ptr<AnalyseDataObj> obj = LoadDataSet(name + ".dat", "", nullptr);
  ASSERT_TRUE(obj);
  obj->CountAllels();
  obj->Uebersicht();
  obj->TABAusgabe();
  testing::internal::GetCapturedStdout();
  const std::string result = obj->ResultFolderPath;
  const std::string ref = qvltest::ExamplePath("reference/" + name + ".hets.tsv");
  const Table hexp = ReadReference(ref, "Hexp_nei");
  const Table huk = ReadReference(ref, "Hexp_uncorrected");
  const Table hobs = ReadReference(ref, "Hobs");

  // Hetexp.xls: two header lines (two-column data), the pool as "Total".
  const std::vector<std::string> het = Lines(qvltest::ReadFile(result + "/Single_data/Hetexp.xls"));
  ASSERT_GT(het.size(), 3u);
  const std::vector<std::string> loci = Split(het[0]);
  std::size_t cells = 0;
  for (std::size_t r = 2; r < het.size(); ++r) {
    const std::vector<std::string> row = Split(het[r]);
    const std::string pop = row.at(0) == "Total" ? "ALL_POOLED" : row.at(0);
    for (std::size_t l = 1; l < loci.size(); ++l) {
      auto it = hexp.find({pop, loci[l]});
      ASSERT_NE(it, hexp.end()) << pop << " " << loci[l];
      ExpectCell(row.at(l), it->second, "Hetexp " + pop + " " + loci[l]);
      ++cells;
    }
  }
  EXPECT_EQ(cells, hexp.size());

  // GST.xls, row "Hs": the mean over the typed populations.
  const std::vector<std::string> gst = Lines(qvltest::ReadFile(result + "/Single_data/GST.xls"));
  std::vector<std::string> hs;
  for (const std::string& line : gst)
    if (line.rfind("Hs\t", 0) == 0) hs = Split(line);
  ASSERT_EQ(hs.size(), loci.size());
  for (std::size_t l = 1; l < loci.size(); ++l) {
    double sum = 0;
    int n = 0;
    for (const auto& entry : huk) {
      if (entry.first.second != loci[l] || entry.first.first == "ALL_POOLED" || entry.second == "NA") continue;
      sum += std::atof(entry.second.c_str());
      ++n;
    }
    ASSERT_GT(n, 0);
    std::ostringstream mean;
    mean.precision(17);
    mean << sum / n;
    ExpectCell(hs[l], mean.str(), "Hs " + loci[l]);
  }

  // Summary.xls: observed heterozygosity, column 4 (after both locus names
  // and the population name).
  const std::vector<std::string> summary = Lines(qvltest::ReadFile(result + "/Summary.xls"));
  ASSERT_EQ(summary.size(), hobs.size() - (loci.size() - 1) + 1);  // no pooled rows, one header line
  for (std::size_t i = 1; i < summary.size(); ++i) {
    const std::vector<std::string> row = Split(summary[i]);
    auto it = hobs.find({row.at(2), row.at(0)});
    ASSERT_NE(it, hobs.end()) << summary[i];
    ExpectCell(row.at(3), it->second, "Hobs " + row.at(2) + " " + row.at(0));
  }
}

INSTANTIATE_TEST_SUITE_P(RealData, ReferenceData, testing::Values("nancycats", "swallowtails"));

}  // namespace
