// Pairwise multilocus Fst and Fis with observed heterozygosity against the
// Weir and Cockerham values of an independent library
// (data/reference/*.wc84_pairs.tsv; for two samples its n_c is the WC84 one).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "pair_testdata.h"

namespace {

// One data row of the reference table. The fields follow the column order, since ReadReference
// fills them by position: two names, number of loci, Fst, Fis.
struct ReferencePair {
  std::string pop1, pop2;
  int loci;
  double fst, fis;
};

// A file that cannot be opened gives an empty list rather than an error, so the caller has to
// check the row count. A row with fewer than five columns throws from at().
std::vector<ReferencePair> ReadReference(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // header
  std::vector<ReferencePair> out;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> c = pairtest::SplitTabs(line);
    out.push_back(
        {c.at(0), c.at(1), std::atoi(c.at(2).c_str()), std::atof(c.at(3).c_str()), std::atof(c.at(4).c_str())});
  }
  return out;
}

std::string Printed(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %8.5f", v);
  return buffer;
}

void CompareWithReference(const char* data, const char* reference) {
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::ExampleData(data), obj);
  obj.Settings.FstFlags = pairtest::kDefaultFst;  // default: observed heterozygosity
  pairtest::PairMatrices r;
  pairtest::RunPairs(obj, r);
  const std::vector<ReferencePair> ref = ReadReference(pairtest::ExampleData(reference));
  const int p = obj.PopulationCount;
  // One row is needed per unordered pair, for example 6 for 4 populations. The check also keeps
  // ref[row] below within bounds.
  ASSERT_EQ(static_cast<int>(ref.size()), p * (p - 1) / 2);
  std::size_t row = 0;
  double worst = 0.0;
  for (int i = 0; i < p - 1; ++i) {
    // The row number advances with the inner loop, so the reference must list pairs as 1-2, 1-3,
    // ..., 2-3. The name checks stop at the first row out of order.
    for (int k = i + 1; k < p; ++k, ++row) {
      const ReferencePair& e = ref[row];
      ASSERT_EQ(e.pop1, obj.DataSet->GetPopName(i + 1));
      ASSERT_EQ(e.pop2, obj.DataSet->GetPopName(k + 1));
      const double fst = r.m[0].Cell(i, k);
      const double fis = r.m[2].Cell(i, k);
      // The values as the square matrix files print them.
      EXPECT_EQ(Printed(fst), Printed(e.fst)) << e.pop1 << "-" << e.pop2;
      EXPECT_EQ(Printed(fis), Printed(e.fis)) << e.pop1 << "-" << e.pop2;
      EXPECT_NEAR(fst, e.fst, 1e-9) << e.pop1 << "-" << e.pop2;
      EXPECT_NEAR(fis, e.fis, 1e-9) << e.pop1 << "-" << e.pop2;
      // The worst difference is recorded even when the comparisons above fail, because EXPECT does
      // not leave the function.
      worst = std::fmax(worst, std::fabs(fst - e.fst));
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", worst);
  testing::Test::RecordProperty("max_abs_fst_difference", text);
}

TEST(PairReference, NancycatsObservedHeterozygosity) {
  CompareWithReference("nancycats.dat", "reference/nancycats.wc84_pairs.tsv");
}

TEST(PairReference, SwallowtailsObservedHeterozygosity) {
  CompareWithReference("swallowtails.dat", "reference/swallowtails.wc84_pairs.tsv");
}

}  // namespace
