// IM pair files, derived by hand from tests/data/convert/small.dat with the
// IM information of small.im (L1: inheritance 0,25 and no rate; L2: no
// inheritance scalar and rate 0.0005). Locus steps 2 (L1) and 4 (L2);
// smallest pooled sizes 180 and 120.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "convertfixture.h"

namespace {

using convtest::LoadedData;

const char* const kPairFile =
    "File 'small.dat' converted by Quorvel\n"
    "PopA PopB\n"
    "2\n"
    "L1 4 3 1 S 0.250000\n"
    "  PopA000 0\n"
    "  PopA001 1\n"
    "  PopA002 1\n"
    "  PopA003 3\n"
    "  PopB000 3\n"
    "  PopB001 3\n"
    "  PopB002 0\n"
    "L2 5 3 1 S 1 0.0005\n"
    "  PopA000 0\n"
    "  PopA001 1\n"
    "  PopA002 1\n"
    "  PopA004 2\n"
    "  PopA005 0\n"
    "  PopB001 1\n"
    "  PopB002 3\n"
    "  PopB003 2\n"
    "\n";

TEST(IMFormat, PairFileWithAndWithoutMutationRate) {
  LoadedData data(qvltest::DataPath("convert/small.dat"));
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data.ReadIM(qvltest::DataPath("convert/small.im")), 0);
  data.obj.Settings.Switches |= SW_FMT_IM;
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.MakeIMFormat(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\n\nMake IM formated files\nAll IM-Pairs generated!\n");
  EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_PopA_PopB.txt"), kPairFile);
  EXPECT_EQ(data.Log(), "\nCreate IM-formated population pair files\n");
  char real[4097];
  ASSERT_NE(realpath(data.dir.path().c_str(), real), nullptr);
  EXPECT_EQ(LoadedData::Cwd(), std::string(real));
}

TEST(IMFormat, SwitchClearWritesNothing) {
  LoadedData data(qvltest::DataPath("convert/small.dat"));
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data.obj.MakeIMFormat(), 0);
  EXPECT_FALSE(data.Exists("Formats&Data"));
  EXPECT_EQ(data.Log(), "");
}

// Values as steps above the smallest size: Lx (repeat 3) has sizes 120 122
// 126 and step 2; X = 120/126, Y = 122/120.
TEST(IMFormat, StepOrRepeatUnitDivides) {
  struct Case {
    bool reduce;
    const char* file;
  };
  const Case cases[] = {
      {false,
       "File 'reduce.dat' converted by Quorvel\nX Y\n1\nLx 2 2 1 S 1.000000\n"
       "     X000 0\n     X001 3\n     Y000 1\n     Y001 0\n\n"},
      {true,
       "File 'reduce.dat' converted by Quorvel\nX Y\n1\nLx 2 2 1 S 1.000000\n"
       "     X000 0\n     X001 2\n     Y000 0\n     Y001 0\n\n"},
  };
  for (const Case& c : cases) {
    LoadedData data(qvltest::DataPath("convert/reduce.dat"), "reduce.dat");
    ASSERT_TRUE(data.ok());
    data.obj.Settings.Switches |= SW_FMT_IM | (c.reduce ? SW_REDUCE_STEPSIZE : 0);
    ASSERT_EQ(data.obj.MakeIMFormat(), 0);
    EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_X_Y.txt"), c.file) << c.reduce;
  }
}

// A pair without a common locus: message 104 and a file with one empty line.
// A monomorphic locus: every value 0.
TEST(IMFormat, NoCommonLocusAndSingleSize) {
  qvltest::TempDir src;
  qvltest::WriteFile(src.file("nc.dat"),
                     "2\t\t\t\t\t\t\n\t\t\tA\tAb\tB\tBb\n"
                     "P\td\t0\t140\t140\t\t\n"
                     "Q\td\t0\t\t\t90\t94\n"
                     "R\td\t0\t140\t140\t90\t90\n");
  LoadedData data(src.file("nc.dat"), "nc.dat");
  ASSERT_TRUE(data.ok());
  data.obj.Settings.Switches |= SW_FMT_IM;
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.MakeIMFormat(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("\nCan't create IM_P_Q.txt\nbecause the populations has no common locus!"), std::string::npos)
      << console;
  EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_P_Q.txt"), "\n");
  EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_P_R.txt"),
            "File 'nc.dat' converted by Quorvel\nP R\n1\nA 2 2 1 S 1.000000\n"
            "     P000 0\n     P001 0\n     R000 0\n     R001 0\n\n");
  // Pair order (P,Q), (P,R), (Q,R).
  EXPECT_TRUE(data.Exists("Formats&Data/IM_Format/IM_Q_R.txt"));
}

// Copy labels: a name is cut to its first six characters or right-aligned
// in six, and the entry has at least three digits (four from entry 1000 on;
// one-column rows are entries 0, 1, 2, ...).
TEST(IMFormat, CopyLabelsOfLongAndShortNames) {
  qvltest::TempDir src;
  std::string text = "1\t\t\t\n\t\t\tA\n";
  for (int i = 0; i < 1001; ++i) text += "Longname\td\t0\t100\n";
  text += "Q\td\t0\t102\n";
  qvltest::WriteFile(src.file("long.dat"), text);
  LoadedData data(src.file("long.dat"), "long.dat");
  ASSERT_TRUE(data.ok());
  data.obj.Settings.Switches |= SW_FMT_IM;
  testing::internal::CaptureStdout();
  ASSERT_EQ(data.obj.MakeIMFormat(), 0);
  testing::internal::GetCapturedStdout();
  std::string expected = "File 'long.dat' converted by Quorvel\nLongname Q\n1\nA 1001 1 1 S 1.000000\n";
  for (int e = 0; e <= 1000; ++e)
    expected += "Longna" + std::string(e < 10 ? "00" : e < 100 ? "0" : "") + std::to_string(e) + " 0\n";
  expected += "     Q000 1\n\n";
  EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_Longname_Q.txt"), expected);
}

// A pair file that cannot be created: message 103, the other pairs are still
// written, the step reports -2 and writes no log line.
TEST(IMFormat, UncreatablePairFile) {
  qvltest::TempDir src;
  qvltest::WriteFile(src.file("three.dat"),
                     "1\t\t\t\n\t\t\tA\nP\td\t0\t100\nP\td\t0\t102\nQ\td\t0\t100\nQ\td\t0\t104\n"
                     "R\td\t0\t102\nR\td\t0\t102\n");
  LoadedData data(src.file("three.dat"), "three.dat");
  ASSERT_TRUE(data.ok());
  // The run's own folders, with a folder in the way of one file.
  {
    const qvl::SubFolder formats(data.obj, data.obj.ResultFolder(), "Formats&Data", 63, 64);
    ASSERT_EQ(formats.status(), 0);
    const qvl::SubFolder im(data.obj, formats.folder(), "IM_Format", 63, 64);
    ASSERT_EQ(im.status(), 0);
  }
  ASSERT_EQ(mkdir(data.dir.file("Formats&Data/IM_Format/IM_P_Q.txt").c_str(), 0777), 0);
  data.obj.Settings.Switches |= SW_FMT_IM;
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.MakeIMFormat(), -2);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("!! ERROR Can't create Files for IM Format!!"), std::string::npos) << console;
  EXPECT_TRUE(data.Exists("Formats&Data/IM_Format/IM_P_R.txt"));
  EXPECT_TRUE(data.Exists("Formats&Data/IM_Format/IM_Q_R.txt"));
  EXPECT_EQ(data.Log(), "");
}

}  // namespace
