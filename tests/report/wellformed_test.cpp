// Names that are no characters XML may hold (surrogates, overlong forms,
// code points above U+10FFFF, non-characters) leave the report and every
// figure well-formed XML, and so does a report of 2,000 populations, whose
// figures keep to their size budget.
#include <gtest/gtest.h>

#include <string>

#include "reportrun.h"
#include "testsupport.h"

namespace {

TEST(WellFormed, InvalidUtf8InNamesAndTheFileName) {
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  qvltest::TempDir dir;
  const std::string name = "bad\xEF\xBF\xBF\xED\xA0\x80.dat";
  qvltest::WriteFile(dir.file(name), qvltest::ReadFile(qvltest::DataPath("reliability/pop_names_bad_utf8.dat")));
  const qvltest::RunResult run = qvltest::RunQvl({"-i", name, "-dist", "population", "POSA"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  int status = 0;
  const std::string out = reporttest::Shell(
      "cd '" + dir.file(name + "_QVLresult00") +
          "' && /usr/bin/python3 -c \"import glob,xml.etree.ElementTree as E\n"
          "for f in ['report.html']+sorted(glob.glob('*.svg')): E.parse(f)\nprint(len(glob.glob('*.svg')))\" 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_GE(std::stoi(out), 3);
}

// Two individuals at two loci in each of 2,000 populations: the heat map is
// drawn in blocks (its caption says so), no tree is built, and the report
// stays a few megabytes (it was 440 MB with a cell per pair).
TEST(WellFormed, TwoThousandPopulationsKeepTheBudget) {
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  qvltest::TempDir dir;
  std::string data = "2\t\t\t.\t.\t.\t.\n\t\t\tL1\tL1b\tL2\tL2b\n";
  for (int p = 0; p < 2000; ++p)
    for (int i = 0; i < 2; ++i)
      data += "P" + std::to_string(p) + "\td\t1\t" + std::to_string(100 + 2 * ((p * 3 + i) % 6)) + "\t" +
              std::to_string(100 + 2 * ((p * 5 + i) % 7)) + "\t" + std::to_string(200 + 2 * ((p + i) % 4)) + "\t" +
              std::to_string(200 + 2 * ((p * 11) % 5)) + "\n";
  qvltest::WriteFile(dir.file("many.dat"), data);
  const qvltest::RunResult run = qvltest::RunQvl({"-i", "many.dat", "-dist", "population", "POSA"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string folder = dir.file("many.dat_QVLresult00");
  const std::string html = qvltest::ReadFile(folder + "/report.html");
  EXPECT_LT(html.size(), std::size_t{12} << 20);
  EXPECT_LT(qvltest::ReadFile(folder + "/report_dist_POSA_heatmap.svg").size(), std::size_t{6} << 20);
  EXPECT_NE(html.find("2000 populations are more than the 250 drawn cell by cell: each square is the mean of a block "
                      "of 8 by 8 populations"),
            std::string::npos);
  EXPECT_NE(html.find("No tree: 2000 populations are more than the 250"), std::string::npos);
  EXPECT_FALSE(qvltest::FileExists(folder + "/tree_dist_POSA.nwk"));
  int status = 0;
  const std::string out =
      reporttest::Shell("cd '" + folder +
                            "' && /usr/bin/python3 -c \"import glob,xml.etree.ElementTree as E\n"
                            "for f in ['report.html']+sorted(glob.glob('*.svg')): E.parse(f)\" 2>&1",
                        &status);
  EXPECT_EQ(status, 0) << out;
}

}  // namespace
