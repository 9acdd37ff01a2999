// The descriptive statistics on a small data file read by the program's own
// reader: two columns per locus, three header lines with repeat units and
// rests, a haploid-marked population, missing data ("?" and empty cells), a
// locus without repeat unit, and groups 1 and 3 (group 3 lies after a gap
// and gets no output). Expected files are derived by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/loaddata.h"
#include "testsupport.h"

namespace {

TEST(DataFile, ThreeHeaderLinesTwoColumnsHaploidAndGroups) {
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("data.dat"), qvltest::ReadFile(qvltest::DataPath("stats/threeheaders/data.dat")));
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  testing::internal::CaptureStdout();
  std::unique_ptr<AnalyseDataObj> obj = LoadDataSet("data.dat", "", nullptr);
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->CountAllels(), 0);
  EXPECT_EQ(obj->Uebersicht(), 0);
  EXPECT_EQ(obj->GenErrorReport(), 0);
  EXPECT_EQ(obj->TABAusgabe(), 0);
  EXPECT_EQ(obj->GruppenAusgabe(), 0);
  testing::internal::GetCapturedStdout();
  const std::string result = obj->ResultFolderPath + "/";
  const struct {
    const char* produced;
    const char* expected;
  } files[] = {
      {"Errorreport.txt", "Errorreport.txt"},
      {"Summary.xls", "Summary.xls"},
      {"Single_data/Hetexp.xls", "Hetexp.xls"},
      {"Group_data/SumGrp01.xls", "SumGrp01.xls"},
  };
  for (const auto& f : files)
    EXPECT_EQ(qvltest::ReadFile(result + f.produced),
              qvltest::ReadFile(qvltest::DataPath(std::string("stats/threeheaders/") + f.expected)))
        << f.produced;
  EXPECT_FALSE(qvltest::FileExists(result + "Group_data/SumGrp03.xls"));
  EXPECT_EQ(qvltest::ReadFile(result + "Group_data/Hetexpgroup.xls"),
            "\tA\tB\tC\t\n\tAb\tBb\tCb\t\nGrp 01\t0.250000\t0.750000\t0.000000\t\n");
  // The run log holds one line per step, in pipeline order.
  const std::string log = qvltest::ReadFile(result + "QVL.log");
  const char* steps[] = {"\nCount Allels...\n",
                         "\n     Calculated Gst\n",
                         "\nMake Overview...\n",
                         "\nGenerate Errorreport...\n",
                         "\nCreate tabular result files...\n",
                         "\nMake Group results...\n"};
  std::size_t at = 0;
  for (const char* step : steps) {
    const std::size_t found = log.find(step, at);
    EXPECT_NE(found, std::string::npos) << step;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
