// The IM locus information file read into the loci of a loaded data set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/datafile.h"
#include "inputtest.h"
#include "testsupport.h"

namespace {

using inputtest::LoadFile;
using inputtest::ReadIM;
using inputtest::WithLineEnds;

std::vector<double> Values(AnalyseDataObj& obj, bool inheritance) {
  std::vector<double> values;
  for (int l = 1; l <= obj.LociCount; ++l)
    values.push_back(inheritance ? obj.DataSet->AccessInheritanceScalar(l) : obj.DataSet->AccessMutationRate(l));
  return values;
}

TEST(IMInfo, LabelsCommasAndMissingFields) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");  // 2 loci, two columns
  ASSERT_EQ(loaded.check, 0);
  const std::string im =
      "2\t\t\t\t\t\t\n"
      "\t\t\tLoc1\tLoc1b\tLoc2\tLoc2b\n"
      "mutation\t\t\t0,0005\t9\t?\n"
      "scalar\tx\ty\t1\t\t0,25\n"
      "\n";  // a blank last line changes nothing
  for (const char* end : {"\n", "\r\n", "\r"}) {
    auto& obj = *loaded.obj;
    for (int l = 1; l <= 2; ++l) obj.DataSet->AccessMutationRate(l) = obj.DataSet->AccessInheritanceScalar(l) = -7;
    EXPECT_EQ(ReadIM(obj, WithLineEnds(im, end)), 0);
    EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0005, -1.0}));
    EXPECT_EQ(Values(obj, true), (std::vector<double>{1.0, 0.25}));
  }
}

TEST(IMInfo, LastLineOfAKindCountsAndEveryLineSetsEveryLocus) {
  auto loaded = LoadFile(qvltest::DataPath("input/threeheader.dat"), "threeheader.dat");  // 3 loci, one column
  ASSERT_EQ(loaded.check, 0);
  AnalyseDataObj& obj = *loaded.obj;
  const std::string im =
      "1\t\t\t4\t2\t3\n\t\t\t10\t\t-7\n\t\t\tA1\tA2\tA3\n"
      "m\t\t\t0,1\t0,2\t0,3\n"
      "i\t\t\t2\t2\t2\n"
      "m2\t\t\t0\t\t0.5";  // later mutation line, a missing last field, no final line end
  EXPECT_EQ(ReadIM(obj, im), 0);
  EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0, -1.0, 0.5}));
  EXPECT_EQ(Values(obj, true), (std::vector<double>{2.0, 2.0, 2.0}));
  EXPECT_EQ(ReadIM(obj, "1\t\t\t\n\t\t\t\n\t\t\t\nm\t\t\t4e-4\n"), 0);
  EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0004, -1.0, -1.0}));
}

TEST(IMInfo, FailuresLeaveTheValues) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");
  ASSERT_EQ(loaded.check, 0);
  AnalyseDataObj& obj = *loaded.obj;
  EXPECT_EQ(ReadIM(obj, ""), -1);
  std::string output;
  EXPECT_EQ(ReadIM(obj, "2\n\t\t\tL\nm\t\t\t1\n" + std::string(qvl::kReadWindow, 'm') + "\n", &output), -1);
  EXPECT_NE(output.find("Error in IM locus information file: line 4: the line is 200000 bytes or longer"),
            std::string::npos)
      << output;
  EXPECT_EQ(Values(obj, false), (std::vector<double>{1.0, -1.0}));  // the lines before it were read
  EXPECT_EQ(Values(obj, true), (std::vector<double>{-1.0, -1.0}));
  // A header only: nothing set, no failure.
  EXPECT_EQ(ReadIM(obj, "2\n\t\t\tL\n"), 0);
}

}  // namespace
