#include <gtest/gtest.h>

#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;

// Counters of every population (row p) and the pool (row 0), as CountAllels builds them.
CounterTable Count(const Datensatz& data) {
  CounterTable t;
  t.push_back(data.AllelCountLT(nullptr, nullptr));
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) t.push_back(data.AllelCountPop(nullptr, nullptr, p));
  return t;
}

// Groups 1, 1, 3 and a haploid-marked population of group 4. Locus 2 has no
// data in group 1.
std::unique_ptr<Datensatz> Grouped() {
  return BuildData({"L1", "L2"}, {{"A", {{Info(1), "100/102 -/-"}, {Info(1), "100/100 -/-"}}},
                                  {"B", {{Info(1), "100/100 -/-"}, {Info(1), "100/102 -/-"}, {Info(1), "104/- -/-"}}},
                                  {"C", {{Info(3), "90/92 50/52"}}},
                                  {"H", {{Info(4, true), "100/102 60/60"}, {Info(4, true), "104/104 60/62"}}}});
}

TEST(GroupAverages, MeansOverTheGroupsPopulations) {
  auto data = Grouped();
  CounterTable t = Count(*data);
  // Heterozygosities 0.5 (A) and 0.7 (B) weigh equally whatever the sample sizes.
  EXPECT_NEAR(static_cast<double>(data->CalcHet(t, 1, 1)), 0.6, 1e-12);
  // Means 100.5 and 101.2; variances 1.0 and (3*1.44 + 0.64 + 7.84)/5 * 10/8 = 3.2.
  EXPECT_NEAR(static_cast<double>(data->CalcMean(t, 1, 1)), 100.85, 1e-12);
  EXPECT_NEAR(static_cast<double>(data->CalcVar(t, 1, 1)), 2.1, 1e-12);
  EXPECT_EQ(data->CalcMin(t, 1, 1), 100);
  EXPECT_EQ(data->CalcMax(t, 1, 1), 104);
  // Without haploid-flagged copies the random-discarding forms are the plain values.
  EXPECT_NEAR(static_cast<double>(data->CalcRDHetG(t, 1, 1)), 0.6, 1e-12);
  EXPECT_NEAR(static_cast<double>(data->CalcRDVarG(t, 1, 1)), 2.1, 1e-12);
  // Group 3 alone.
  EXPECT_EQ(data->CalcMin(t, 1, 3), 90);
  EXPECT_EQ(data->CalcMax(t, 2, 3), 52);
}

TEST(GroupAverages, UndefinedCases) {
  auto data = Grouped();
  CounterTable t = Count(*data);
  struct Case {
    const char* what;
    long double value;
    long double expected;
  };
  const Case cases[] = {
      {"no population of group 2", data->CalcHet(t, 1, 2), -1},
      {"min of group 2", data->CalcMin(t, 1, 2), -1},
      {"max of group 2", data->CalcMax(t, 1, 2), -1},
      {"group 1 has no data at locus 2", data->CalcHet(t, 2, 1), -1},
      {"variance of group 1 at locus 2", data->CalcVar(t, 2, 1), -1},
      {"min of group 1 at locus 2", data->CalcMin(t, 2, 1), -1},
      // Group 3 has a single individual at locus 1: w = 4, the mean is defined.
      {"mean of one individual", data->CalcMean(t, 1, 3), 91},
      {"het locus 3 of 2", data->CalcHet(t, 3, 1), -2},
      {"var locus 3 of 2", data->CalcVar(t, 3, 1), -2},
      {"mean locus 3 of 2", data->CalcMean(t, 3, 1), -2},
      {"RD het locus 3 of 2", data->CalcRDHetG(t, 3, 1), -2},
      {"RD var locus 3 of 2", data->CalcRDVarG(t, 3, 1), -2},
      {"min locus 3 of 2", data->CalcMin(t, 3, 1), -3},
      {"max locus 3 of 2", data->CalcMax(t, 3, 1), -3},
      {"min locus 0", data->CalcMin(t, 0, 1), -3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.what;
}

TEST(GroupAverages, LocusWithoutPopulations) {
  Datensatz data;
  data.init(1);
  CounterTable t = Count(data);
  EXPECT_EQ(data.CalcHet(t, 1, 1), -1.5L);
  EXPECT_EQ(data.CalcVar(t, 1, 1), -1.5L);
  EXPECT_EQ(data.CalcMean(t, 1, 1), -1.5L);
  EXPECT_EQ(data.CalcRDHetG(t, 1, 1), -1.5L);
  EXPECT_EQ(data.CalcRDVarG(t, 1, 1), -1.5L);
  EXPECT_EQ(data.CalcMin(t, 1, 1), -2.0L);
  EXPECT_EQ(data.CalcMax(t, 1, 1), -2.0L);
}

// The random-discarding forms read the stored replicate sums of counters
// with haploid-flagged copies and never start discarding themselves.
TEST(GroupAverages, ReadStoredRandomDiscarding) {
  auto data = Grouped();
  CounterTable t = Count(*data);
  AllelCount& h = t[4][0];
  ASSERT_TRUE(h.isHaploid());
  // Not yet discarded: the plain values.
  EXPECT_EQ(data->CalcRDHetG(t, 1, 4), h.CalcHet());
  EXPECT_EQ(h.rdDone, 0);
  h.rdDone = 4;
  h.rdSumHet = 2.0;
  h.rdSumVar = 10.0;
  EXPECT_NEAR(static_cast<double>(data->CalcRDHetG(t, 1, 4)), 0.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(data->CalcRDVarG(t, 1, 4)), 2.5, 1e-12);
  EXPECT_EQ(data->CalcHet(t, 1, 4), h.CalcHet());
}

}  // namespace
