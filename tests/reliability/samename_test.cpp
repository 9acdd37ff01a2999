// Files named after populations: a population name that comes back later in
// the file (a further population of its own), or two names that sanitise to
// the same file name, must not overwrite each other's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sandbox.h"
#include "testsupport.h"

namespace {

int CountEnding(const std::vector<std::string>& names, const std::string& ending) {
  int n = 0;
  for (const std::string& name : names)
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) ++n;
  return n;
}

// Populations A, B, A, B, A, B (six populations with two names).
TEST(SameNames, RepeatedPopulationNamesKeepEveryFile) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  const std::string name = "repeated_pop_names.dat";
  qvltest::WriteFile(dir.file(name), qvltest::ReadFile(qvltest::DataPath("reliability/" + name)));
  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", name, "-format", "msvar", "im", "-hetrange", "n=3", "-seed", "7"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string result = dir.file(name + "_QVLresult00/");

  const std::vector<std::string> formats = qvlrel::ListFolder(result + "Formats&Data");
  EXPECT_EQ(CountEnding(formats, ".beau.infile"), 6);
  // The later populations of a name get numbered files; the first keeps the plain name.
  EXPECT_TRUE(qvltest::FileExists(result + "Formats&Data/A.beau.infile"));
  EXPECT_TRUE(qvltest::FileExists(result + "Formats&Data/A_2.beau.infile"));
  EXPECT_TRUE(qvltest::FileExists(result + "Formats&Data/A_3.beau.infile"));
  // One IM file per pair of the six populations.
  EXPECT_EQ(qvlrel::ListFolder(result + "Formats&Data/IM_Format").size(), 15u);
  const std::vector<std::string> resampling = qvlrel::ListFolder(result + "Resampling_data");
  EXPECT_EQ(CountEnding(resampling, "_HetRange.xls"), 6);
  EXPECT_EQ(CountEnding(resampling, "_VarRange.xls"), 6);
  EXPECT_EQ(CountEnding(resampling, "_AlleleRange.xls"), 6);
  // The files of one name belong to different populations: the first and
  // the second "A" hold different individuals.
  EXPECT_NE(qvltest::ReadFile(result + "Formats&Data/A.beau.infile"),
            qvltest::ReadFile(result + "Formats&Data/A_2.beau.infile"));
}

// "a/b" and "a_b" both become the file name "a_b".
TEST(SameNames, NamesThatSanitiseAlikeKeepEveryFile) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("alike.dat"),
                     "2\t\t\t.\t.\n\t\t\tL1\tL1b\n"
                     "a/b\td\t1\t120\t124\na/b\td\t1\t122\t124\n"
                     "a_b\td\t2\t120\t120\na_b\td\t2\t126\t128\n");
  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", "alike.dat", "-format", "msvar", "-hetrange", "n=3", "-seed", "7"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string result = dir.file("alike.dat_QVLresult00/");
  EXPECT_TRUE(qvltest::FileExists(result + "Formats&Data/a_b.beau.infile"));
  EXPECT_TRUE(qvltest::FileExists(result + "Formats&Data/a_b_2.beau.infile"));
  EXPECT_TRUE(qvltest::FileExists(result + "Resampling_data/a_b_HetRange.xls"));
  EXPECT_TRUE(qvltest::FileExists(result + "Resampling_data/a_b_2_HetRange.xls"));
}

}  // namespace
