// Genepop file, random-discarding data files and the two-rows file, checked
// against files derived by hand from tests/data/convert/small.dat:
//   L1 (repeat 2, rest 100): pooled sizes 180 182 186 -> codes 01 02 03
//   L2 (repeat unknown):     pooled sizes 120 124 128 132 -> codes 01..04
//   PopA (group 1): 180/182 120/124 | h: 182/186 124/- | -/- 128/120
//   PopB (group 2): 186/186 -5/124  | h: 180/- 132/128
// The two inbred individuals need two draws (PopA at L1, PopB at L2; the
// other loci have one typed allele). Seed 4 gives 0.107715 (keep the second
// allele, 186) and 0.530554 (keep the first, 132).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "convertfixture.h"
#include "numeric/randsci.h"

namespace {

using convtest::LoadedData;

const char* const kGenepop =
    "QVL-Output from file: small.dat\n"
    "L1\n"
    "L2\n"
    "POP\n"
    "PopA, 0102 0102\n"
    "PopA, 0203 0200\n"
    "PopA, 0000 0301\n"
    "POP\n"
    "PopB, 0303 0002\n"
    "PopB, 0100 0403\n";

const char* const kGenepopRD =
    "QVL-Output Randomdiscaded from file: small.dat\n"
    "L1\n"
    "L2\n"
    "POP\n"
    "PopA, 0102 0102\n"
    "PopA, 0303 0202\n"
    "PopA, 0000 0301\n"
    "POP\n"
    "PopB, 0303 0002\n"
    "PopB, 0101 0404\n";

const char* const kTwoColumn =
    "2\t\t\t2\t\t-1\t\n"
    "\t\t\t100\t\t-1\t\n"
    "\t\t\tL1\tL1b\tL2\tL2b\n"
    "PopA\td\t1\t180\t182\t120\t124\n"
    "PopA\th\t1\t186\t186\t124\t124\n"
    "PopA\td\t1\t-1\t-1\t128\t120\n"
    "PopB\td\t2\t186\t186\t-5\t124\n"
    "PopB\th\t2\t180\t180\t132\t132\n";

const char* const kOneColumn =
    "1\t\t\t2\t-1\n"
    "\t\t\t100\t-1\n"
    "\t\t\tL1\tL2\n"
    "PopA\td\t1\t180\t120\n"
    "PopA\td\t1\t182\t124\n"
    "PopA\th\t1\t186\t124\n"
    "PopA\th\t1\t186\t124\n"
    "PopA\td\t1\t-1\t128\n"
    "PopA\td\t1\t-1\t120\n"
    "PopB\td\t2\t186\t-5\n"
    "PopB\td\t2\t186\t124\n"
    "PopB\th\t2\t180\t132\n"
    "PopB\th\t2\t180\t132\n";

const char* const kStruct =
    "PopA000\t180\t120\n"
    "PopA000\t182\t124\n"
    "PopA001\t186\t124\n"
    "PopA001\t-9\t-9\n"
    "PopA002\t-9\t128\n"
    "PopA002\t-9\t120\n"
    "PopB000\t186\t-9\n"
    "PopB000\t186\t124\n"
    "PopB001\t180\t132\n"
    "PopB001\t-9\t-9\n";

TEST(GenePop, SmallDataSetFilesLogAndConsole) {
  // The draws the expected files rely on.
  qvl::RandomGenerator random;
  random.Seed(4);
  ASSERT_LT(random.Next(), 0.5f);
  ASSERT_GE(random.Next(), 0.5f);

  LoadedData data(qvltest::DataPath("convert/small.dat"));
  ASSERT_TRUE(data.ok());
  data.obj.Draws().seed.SetFixedSeed(4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.MakeGenePop(), 0);
  const std::string console = testing::internal::GetCapturedStdout();

  EXPECT_EQ(data.Result("Formats&Data/Genepop.gen"), kGenepop);
  EXPECT_EQ(data.Result("Formats&Data/GenepopRD.gen"), kGenepopRD);
  EXPECT_EQ(data.Result("Formats&Data/small.dat_2C_RD"), kTwoColumn);
  EXPECT_EQ(data.Result("Formats&Data/small.dat_1C_RD"), kOneColumn);
  EXPECT_EQ(data.Result("Formats&Data/small.dat.struct"), kStruct);
  EXPECT_EQ(data.Log(), "\nMake Genepop files...\n     and datasheet convertion...\n");
  EXPECT_EQ(console,
            "\n\nMake Genepop formated files\nand Randomdiscarded datafiles!"
            "\nPop 1:3 animal(s)\nPop 2:2 animal(s)"
            "\nAll Lines generated!\n");
  // Back in the result folder.
  char real[4097];
  ASSERT_NE(realpath(data.dir.path().c_str(), real), nullptr);
  EXPECT_EQ(LoadedData::Cwd(), std::string(real));
}

// Code widths: every code of both Genepop files has three digits as soon as
// a locus numbers more than 99 sizes, so that all loci keep one width; a
// locus with 1000 sizes or more has longer codes, written whole (nothing cut
// or padded).
TEST(GenePop, CodeWidthFollowsTheLargestLocus) {
  struct Case {
    int individuals;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // Sizes 100..219 are codes 001..120; at the small locus 150 and 152 are 001 and 002.
      {60, {"\nP, 001002 001002\n", "\nP, 119120 001002\n"}},
      // Sizes 100..1139 are codes 001..1040.
      {520, {"\nP, 001002 001002\n", "\nP, 9991000 001002\n", "\nP, 10391040 001002\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.individuals);
    qvltest::TempDir src;
    std::string text = "2\t\t\t\t\t\t\n\t\t\tBig\tBigb\tSmall\tSmallb\n";
    for (int i = 0; i < c.individuals; ++i)
      text += "P\td\t0\t" + std::to_string(100 + 2 * i) + "\t" + std::to_string(101 + 2 * i) + "\t150\t152\n";
    qvltest::WriteFile(src.file("big.dat"), text);
    LoadedData data(src.file("big.dat"), "big.dat");
    ASSERT_TRUE(data.ok());
    ASSERT_EQ(data.obj.MakeGenePop(), 0);
    for (const char* name : {"Formats&Data/Genepop.gen", "Formats&Data/GenepopRD.gen"}) {
      const std::string gen = data.Result(name);
      for (const std::string& line : c.lines) EXPECT_NE(gen.find(line), std::string::npos) << name << line;
      EXPECT_EQ(gen.find('\0'), std::string::npos) << name;
    }
  }
}

// A file that cannot be created is reported and left alone; the other files
// are still written and the step reports the failure.
TEST(GenePop, UncreatableFileIsSkippedAndTheOthersWritten) {
  LoadedData data(qvltest::DataPath("convert/small.dat"));
  ASSERT_TRUE(data.ok());
  // The run's own folder, with a folder in the way of one file.
  {
    const qvl::SubFolder made(data.obj, data.obj.ResultFolder(), "Formats&Data", 63, 64);
    ASSERT_EQ(made.status(), 0);
  }
  ASSERT_EQ(mkdir(data.dir.file("Formats&Data/Genepop.gen").c_str(), 0777), 0);
  data.obj.Draws().seed.SetFixedSeed(4);
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.MakeGenePop(), 1);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Genepop.gen"), std::string::npos) << console;
  EXPECT_EQ(data.Result("Formats&Data/GenepopRD.gen"), kGenepopRD);
  EXPECT_EQ(data.Result("Formats&Data/small.dat.struct"), kStruct);
  char real[4097];
  ASSERT_NE(realpath(data.dir.path().c_str(), real), nullptr);
  EXPECT_EQ(LoadedData::Cwd(), std::string(real));
}

TEST(GenePop, NoDataSet) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.MakeGenePop(), -4);
  EXPECT_EQ(obj.MakeNextFormates(), -4);
  obj.Settings.Switches |= SW_FMT_IM;
  EXPECT_EQ(obj.MakeIMFormat(), -4);
}

}  // namespace
