// Agreement with the peer reference values of the bundled real data sets:
// population Dps = Provesti's distance, individual Dps = 1 - proportion of
// shared alleles, and Ds with -ln = Nei's 1978 distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/loaddata.h"
#include "distfixture.h"

namespace {

// Matrix values are printed with 5 decimals.
constexpr double kPrinted = 5.01e-6;

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = disttest::Lines(qvltest::ReadFile(path));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(lines[i]);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::string Trim(const std::string& s) {
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? "" : s.substr(start);
}

// Loads a copy of a bundled data set and runs the requested distances.
class ReferenceRun {
 public:
  ReferenceRun(const std::string& dataset, std::uint32_t flags, bool ln, bool individuals) {
    const std::string copy = dir_.file(dataset + ".dat");
    qvltest::WriteFile(copy, qvltest::ReadFile(qvltest::ExamplePath(dataset + ".dat")));
    obj_ = LoadDataSet(copy, "", nullptr);
    if (!obj_) return;
    obj_->Settings.PopDistFlags = flags;
    if (ln) obj_->Settings.Switches |= SW_DIST_LN;
    if (individuals)
      obj_->CalcDistancesInd(1);
    else
      obj_->CalcDistancesPop(1);
  }
  bool loaded() const { return obj_ != nullptr; }
  disttest::MatrixBlock Matrix(const std::string& file, int labelWidth) const {
    const auto blocks =
        disttest::ParseMatrices(qvltest::ReadFile(obj_->ResultFolderPath + "/Distance_data/" + file), labelWidth);
    return blocks.size() == 1 ? blocks[0] : disttest::MatrixBlock();
  }

 private:
  qvltest::TempDir dir_;
  qvltest::KeepCwd cwd_;
  std::unique_ptr<AnalyseDataObj> obj_;
};

// Index of every population label in the matrix.
std::map<std::string, int> LabelIndex(const disttest::MatrixBlock& m) {
  std::map<std::string, int> index;
  for (std::size_t i = 0; i < m.labels.size(); ++i) index[Trim(m.labels[i])] = static_cast<int>(i);
  return index;
}

void ExpectSymmetric(const disttest::MatrixBlock& m) {
  for (std::size_t i = 0; i < m.values.size(); ++i) {
    ASSERT_EQ(m.values.size(), m.values[i].size());
    EXPECT_EQ(0.0, m.values[i][i]);
    for (std::size_t j = 0; j < i; ++j) EXPECT_EQ(m.values[i][j], m.values[j][i]);
  }
}

}  // namespace

TEST(DistanceReference, PopulationDpsIsProvestiWherePopulationsAreTyped) {
  for (const std::string dataset : {"nancycats", "swallowtails"}) {
    ReferenceRun run(dataset, DF_CALC | DF_DPS, false, false);
    ASSERT_TRUE(run.loaded()) << dataset;
    const disttest::MatrixBlock m = run.Matrix("POSA_Pop.txt", 10);
    ExpectSymmetric(m);
    std::map<std::string, int> index = LabelIndex(m);
    int compared = 0;
    for (const auto& row : ReadTsv(qvltest::ExamplePath("reference/" + dataset + ".popdist.tsv"))) {
      // nancycats P17 is untyped at fca45: the peer counts that locus as
      // maximally different, the measure leaves it out.
      if (row[0] == "P17" || row[1] == "P17") continue;
      ASSERT_TRUE(index.count(row[0]) && index.count(row[1])) << row[0] << " " << row[1];
      EXPECT_NEAR(std::atof(row[4].c_str()), m.values[index[row[0]]][index[row[1]]], kPrinted)
          << dataset << " " << row[0] << " " << row[1];
      ++compared;
    }
    EXPECT_EQ(dataset == "nancycats" ? 17 * 16 / 2 - 16 : 40 * 39 / 2, compared);
  }
}

TEST(DistanceReference, PopulationDsWithLnIsNei1978) {
  for (const std::string dataset : {"nancycats", "swallowtails"}) {
    ReferenceRun run(dataset, DF_CALC | DF_DS, true, false);
    ASSERT_TRUE(run.loaded()) << dataset;
    const disttest::MatrixBlock m = run.Matrix("DSG_Pop.txt", 10);
    ExpectSymmetric(m);
    std::map<std::string, int> index = LabelIndex(m);
    int compared = 0;
    // The peer uses the loci typed in both populations, as the measure
    // does, so the nancycats pairs with P17 (8 loci) agree too.
    for (const auto& row : ReadTsv(qvltest::ExamplePath("reference/" + dataset + ".nei_bpp.tsv"))) {
      EXPECT_NEAR(std::atof(row[4].c_str()), m.values[index.at(row[0])][index.at(row[1])], kPrinted)
          << dataset << " " << row[0] << " " << row[1] << " loci " << row[2];
      ++compared;
    }
    EXPECT_EQ(static_cast<int>(m.labels.size() * (m.labels.size() - 1) / 2), compared);
  }
}

TEST(DistanceReference, IndividualDpsIsOneMinusSharedAlleles) {
  ReferenceRun run("nancycats", DF_CALC | DF_DPS, false, true);
  ASSERT_TRUE(run.loaded());
  const disttest::MatrixBlock m = run.Matrix("POSA_Ind.txt", 8);
  ASSERT_EQ(237u, m.values.size());
  ExpectSymmetric(m);
  EXPECT_EQ("  P01001", m.labels[0]);
  int compared = 0;
  for (const auto& row : ReadTsv(qvltest::ExamplePath("reference/nancycats.inddist.tsv"))) {
    const int i = std::atoi(row[0].c_str()), j = std::atoi(row[1].c_str());
    ASSERT_NEAR(std::atof(row[2].c_str()), m.values[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], kPrinted)
        << i << " " << j;
    ++compared;
  }
  EXPECT_EQ(27966, compared);
}
