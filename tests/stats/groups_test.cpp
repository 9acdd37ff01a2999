/*
 * Runs GruppenAusgabe on small data sets and compares the tables it writes under Group_data with
 * text worked out by hand. BuildData makes the data set, StatsRun takes ownership of it and gives
 * access to the result folder and the log, and each test then reads the files back. The cases
 * cover a gap in the group numbers, data in group 0, a second line of locus names, a missing data
 * set and a folder that cannot be created.
 */
#include <gtest/gtest.h>

#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::StatsRun;

// Groups 1, 1 and 3 (a gap at 2). L1: repeat unit 2, rest 80; L2: no repeat
// unit, only A typed; L3: only C (group 3) typed.
std::unique_ptr<Datensatz> GroupsWithGap() {
  auto data = BuildData({"L1", "L2", "L3"}, {{"A", {{Info(1), "100/102 50/52 -/-"}, {Info(1), "100/100 50/50 -/-"}}},
                                             {"B", {{Info(1), "102/102 -/- -/-"}, {Info(1), "102/104 -/- -/-"}}},
                                             {"C", {{Info(3), "90/90 40/40 10/12"}}}});
  // Only L1 gets a repeat unit, so a size s there becomes (s - 80) / 2 repeats and a variance is
  // divided by 2 * 2.
  data->SetLociRepeatMuster(1, 2);
  data->SetLociRepeatRest(1, 80);
  return data;
}

TEST(GruppenAusgabe, TablesAndSummaryOfTheGroupsBeforeTheGap) {
  StatsRun run(GroupsWithGap());
  run.obj().CountAllels();
  // The capture starts after CountAllels, so whatever counting prints stays out of the exact
  // comparison below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().GruppenAusgabe(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\nMaking now group overview!\n\nTest Group: 1\nTest Group: 2\n");

  // Group 1 at L1: A {100:3, 102:1} and B {102:3, 104:1}, both H 0.5 and V 1.0,
  // means 100.5 and 102.5.
  const std::string header = "\tL1\tL2\tL3\t\n";
  EXPECT_EQ(run.Read("Group_data/Hetexpgroup.xls"), header + "Grp 01\t0.500000\t0.500000\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/HetexpRDgroup.xls"), header + "Grp 01\t0.500000\t0.500000\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/Vargroup.xls"), header + "Grp 01\t1.000000\t1.000000\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/VarRDgroup.xls"), header + "Grp 01\t1.000000\t1.000000\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/Varrepeatgroup.xls"), header + "Grp 01\t0.250000\tn.d.\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/VarRDrepeatgroup.xls"), header + "Grp 01\t0.250000\tn.d.\tn.d.\t\n");
  // Means are averaged over the populations with data: at L1 (100.5 + 102.5) / 2 = 101.5, or
  // (101.5 - 80) / 2 = 10.75 repeats. At L2 only A is typed, so its 50.5 stands alone.
  EXPECT_EQ(run.Read("Group_data/SumGrp01.xls"),
            "Locus name\tHet exp\tHet exp RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\tMinAllele\t"
            "MeanAllele\tMaxAllele\tMinRepeat\tMeanRepeat\tMaxRepeat\n"
            "L1\t0.500000\t0.500000\t1.000000\t1.000000\t0.250000\t0.250000\t100\t101.500000\t104\t"
            "10.000000\t10.750000\t12.000000\t\n"
            "L2\t0.500000\t0.500000\t1.000000\t1.000000\tn.d.\tn.d.\t50\t50.500000\t52\tn.d.\tn.d.\tn.d.\t\n"
            "L3\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\t\n");
  // Group 2 has no population and ends the run, so group 3 gets no summary although C has data.
  EXPECT_FALSE(run.Exists("Group_data/SumGrp02.xls"));
  EXPECT_FALSE(run.Exists("Group_data/SumGrp03.xls"));
  EXPECT_NE(run.Log().find("\nMake Group results...\n"), std::string::npos);
}

TEST(GruppenAusgabe, GroupZeroOnlyGivesHeaders) {
  auto data = BuildData({"A", "B"}, {{"P", {{Info(0), "100/102 7/9"}}}});
  data->SetLociName2(1, "a");
  data->SetLociName2(2, "b");
  StatsRun run(std::move(data), 2);
  // Groups are numbered from 1 here, so a population in group 0 adds no row and just the two
  // header lines remain.
  EXPECT_EQ(run.obj().GruppenAusgabe(), 0);
  EXPECT_EQ(run.Read("Group_data/Hetexpgroup.xls"), "\tA\tB\t\n\ta\tb\t\n");
  EXPECT_EQ(run.Read("Group_data/VarRDrepeatgroup.xls"), "\tA\tB\t\n\ta\tb\t\n");
  EXPECT_FALSE(run.Exists("Group_data/SumGrp01.xls"));
}

TEST(GruppenAusgabe, TwoColumnSummary) {
  auto data = BuildData({"A"}, {{"P", {{Info(1), "100/102"}, {Info(1), "100/100"}}}});
  data->SetLociName2(1, "a");
  StatsRun run(std::move(data), 2);
  EXPECT_EQ(run.obj().GruppenAusgabe(), 0);
  EXPECT_EQ(run.Read("Group_data/SumGrp01.xls"),
            "Locus name1\tLocus name2\tHet exp\tHet exp RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\t"
            "MinAllele\tMeanAllele\tMaxAllele\tMinRepeat\tMeanRepeat\tMaxRepeat\n"
            "A\ta\t0.500000\t0.500000\t1.000000\t1.000000\tn.d.\tn.d.\t100\t100.500000\t102\tn.d.\tn.d.\tn.d.\t\n");
  EXPECT_EQ(run.Read("Group_data/Hetexpgroup.xls"), "\tA\t\n\ta\t\nGrp 01\t0.500000\t\n");
}

TEST(GruppenAusgabe, WithoutDataSetAndBlockedFolder) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.GruppenAusgabe(), -4);
  StatsRun run(GroupsWithGap());
  run.obj().CountAllels();
  // A plain file with the folder's name makes creating the folder fail, which gives code 2,
  // distinct from -4 for no data set.
  qvltest::WriteFile(run.path() + "/Group_data", "x");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().GruppenAusgabe(), 2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Can't create Subfolder Group_data"), std::string::npos);
}

}  // namespace
