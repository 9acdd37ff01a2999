// A sub-folder two analyses of one run write into: the first makes it, the
// second enters it again and adds its files beside the first one's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "output/analysisfolders.h"
#include "testsupport.h"

namespace {

TEST(AnalysisFolders, SecondAnalysisOfTheRunEntersTheHardyWeinbergFolder) {
  qvltest::TempDir dir;
  qvltest::KeepCwd keep;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  ResultFolders run;
  run.ResultFolderPath = dir.path();
  for (const char* name : {"first.xls", "second.xls"}) {
    const qvl::SubFolder sub = qvl::HardyWeinbergFolder(run);
    ASSERT_EQ(sub.status(), 0) << name;
    EXPECT_EQ(sub.folder().path(), dir.file("Hardy-Weinberg"));
    FileHandle file = run.OpenResult(sub.folder(), name);
    ASSERT_TRUE(file) << name;
    std::fputs(name, file.get());
    EXPECT_TRUE(run.CloseResult(file));
  }
  EXPECT_EQ(qvltest::ReadFile(dir.file("Hardy-Weinberg/first.xls")), "first.xls");
  EXPECT_EQ(qvltest::ReadFile(dir.file("Hardy-Weinberg/second.xls")), "second.xls");
  EXPECT_FALSE(run.WriteFailed);
}

}  // namespace
