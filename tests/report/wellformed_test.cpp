// Names that are no characters XML may hold (surrogates, overlong forms,
// code points above U+10FFFF, non-characters) leave the report and every
// figure well-formed XML.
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

}  // namespace
