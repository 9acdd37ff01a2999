// The numbered result folder of a load: its name, the paths it sets, the
// fresh run log, and the counters it skips.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/loaddata.h"
#include "core/analysedataobj.h"
#include "testsupport.h"

namespace {

std::string Cwd() {
  char buffer[4097];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The temporary folder with symbolic links resolved, as getcwd reports it.
std::string RealPath(const std::string& path) {
  char buffer[4097];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

class InitPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = RealPath(dir.path());
    ASSERT_EQ(chdir(root.c_str()), 0);
  }
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  std::string root;
};

TEST_F(InitPathTest, BareNameTwiceGivesCounters00And01) {
  for (const char* counter : {"00", "01"}) {
    ASSERT_EQ(chdir(root.c_str()), 0);
    AnalyseDataObj data;
    data.DataFileName = "data.txt";
    ASSERT_EQ(data.InitPath(), 0);
    const std::string expected = root + "/data.txt_QVLresult" + counter;
    EXPECT_EQ(data.ResultFolderPath, expected);
    EXPECT_EQ(data.DataFolderPath, root);
    EXPECT_EQ(data.DataFileBaseName, "data.txt");
    EXPECT_EQ(Cwd(), expected);
    EXPECT_TRUE(static_cast<bool>(data.RunLog));
    EXPECT_TRUE(qvltest::FileExists(expected + "/QVL.log"));
    EXPECT_EQ(qvltest::ReadFile(expected + "/QVL.log"), "");
    // The destructor returns to the data folder.
  }
  EXPECT_EQ(Cwd(), root);
}

TEST_F(InitPathTest, RelativeNameWithFolderAndRerun) {
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0777), 0);
  AnalyseDataObj data;
  data.DataFileName = "sub/data.txt";
  ASSERT_EQ(data.InitPath(), 0);
  EXPECT_EQ(data.ResultFolderPath, root + "/sub/data.txt_QVLresult00");
  EXPECT_EQ(data.DataFolderPath, root + "/sub");
  EXPECT_EQ(data.DataFileBaseName, "data.txt");
  EXPECT_EQ(Cwd(), root + "/sub/data.txt_QVLresult00");

  // A second run from the result folder: the name was resolved at the
  // first load, so the next folder lands beside the first.
  std::FILE* log = data.RunLog.get();
  std::fputs("first run\n", log);
  data.DataSet = std::make_unique<Datensatz>();
  ASSERT_EQ(LinkResultNew(data), 0);
  EXPECT_EQ(data.ResultFolderPath, root + "/sub/data.txt_QVLresult01");
  EXPECT_EQ(Cwd(), root + "/sub/data.txt_QVLresult01");
  EXPECT_EQ(qvltest::ReadFile(root + "/sub/data.txt_QVLresult00/QVL.log"), "first run\n");
  EXPECT_EQ(qvltest::ReadFile(root + "/sub/data.txt_QVLresult01/QVL.log"), "");
}

TEST_F(InitPathTest, AbsoluteName) {
  AnalyseDataObj data;
  data.DataFileName = root + "/data.txt";
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(data.InitPath(), 0);
  EXPECT_EQ(data.ResultFolderPath, root + "/data.txt_QVLresult00");
  EXPECT_EQ(data.DataFolderPath, root);
}

TEST_F(InitPathTest, LinkResultNewWithoutDataDoesNothing) {
  AnalyseDataObj data;
  data.DataFileName = "data.txt";
  EXPECT_EQ(LinkResultNew(data), 1);
  ASSERT_EQ(data.InitPath(), 0);
  EXPECT_EQ(LinkResultNew(data), 1);  // no data set
  EXPECT_FALSE(IsFolder(root + "/data.txt_QVLresult01"));
}

// Existing folders and files of the same name are skipped, never reused;
// the counter has more than two digits after 99.
TEST_F(InitPathTest, SkipsEveryExistingName) {
  for (int i = 0; i < 100; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "data.txt_QVLresult%.2d", i);
    if (i == 7)
      qvltest::WriteFile(root + "/" + name, "not a folder");
    else
      ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0777), 0);
  }
  AnalyseDataObj data;
  data.DataFileName = "data.txt";
  ASSERT_EQ(data.InitPath(), 0);
  EXPECT_EQ(data.ResultFolderPath, root + "/data.txt_QVLresult100");
  EXPECT_EQ(qvltest::ReadFile(root + "/data.txt_QVLresult07"), "not a folder");
}

// A folder that cannot be created for another reason than an existing name
// ends the search: nothing is entered, the paths stay unset.
TEST_F(InitPathTest, MissingParentFolderFails) {
  AnalyseDataObj data;
  data.DataFileName = "nosuch/data.txt";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(data.InitPath(), 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n!! ERROR Can't change into result folder ERROR !!\n"), std::string::npos);
  EXPECT_EQ(Cwd(), root);
  EXPECT_TRUE(data.ResultFolderPath.empty());
  EXPECT_TRUE(data.DataFolderPath.empty());
  EXPECT_FALSE(static_cast<bool>(data.RunLog));
}

TEST_F(InitPathTest, TooLongPathIsRejected) {
  AnalyseDataObj data;
  data.DataFileName = std::string(4090, 'x');
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(data.InitPath(), 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("longer than 4096 characters"), std::string::npos);
  EXPECT_EQ(Cwd(), root);
  EXPECT_TRUE(data.ResultFolderPath.empty());
}

// A failed re-run keeps the previous folder and its run log untouched.
TEST_F(InitPathTest, FailedRerunKeepsPreviousFolder) {
  AnalyseDataObj data;
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0777), 0);
  data.DataFileName = "sub/data.txt";
  ASSERT_EQ(data.InitPath(), 0);
  data.DataSet = std::make_unique<Datensatz>();
  ASSERT_EQ(rename((root + "/sub").c_str(), (root + "/moved").c_str()), 0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(LinkResultNew(data), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(data.ResultFolderPath, root + "/sub/data.txt_QVLresult00");
  EXPECT_TRUE(static_cast<bool>(data.RunLog));
  data.DataFolderPath.clear();  // nothing to return to
}

}  // namespace
