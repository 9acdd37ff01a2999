// The result folder as a value: sub-folders that are created or taken as
// they are, entered while they live and left on destruction (nested for the
// IM files inside Formats&Data), their failure codes and messages, and the
// result files opened by folder and name whatever the working folder is.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "output/ausgabe.h"
#include "output/resultfolder.h"
#include "testsupport.h"

namespace {

std::string WorkingFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string Message(int code, const std::string& text) {
  testing::internal::CaptureStdout();
  AUSGABE(code, text.c_str());
  return testing::internal::GetCapturedStdout();
}

TEST(SubFolder, CreatedEnteredAndLeftAgainNestedOrNot) {
  qvltest::TempDir dir;
  qvltest::KeepCwd keep;
  const qvl::Folder results(dir.path());
  ResultFolders folders;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  {
    const qvl::SubFolder formats(folders, results, "Formats&Data", 63, 64);
    ASSERT_EQ(formats.status(), 0);
    EXPECT_EQ(formats.folder().path(), dir.file("Formats&Data"));
    EXPECT_EQ(WorkingFolder(), dir.file("Formats&Data"));
    {
      const qvl::SubFolder im(folders, formats.folder(), "IM_Format", 63, 64);
      ASSERT_EQ(im.status(), 0);
      EXPECT_EQ(im.folder().path(), dir.file("Formats&Data/IM_Format"));
      EXPECT_EQ(WorkingFolder(), dir.file("Formats&Data/IM_Format"));
    }
    EXPECT_EQ(WorkingFolder(), dir.file("Formats&Data"));
  }
  EXPECT_EQ(WorkingFolder(), dir.path());
  // An existing folder is taken as it is.
  const qvl::SubFolder again(folders, results, "Formats&Data", 63, 64);
  EXPECT_EQ(again.status(), 0);
}

TEST(SubFolder, NeitherCreatedNorEnteredPrintsItsMessage) {
  qvltest::TempDir dir;
  qvltest::KeepCwd keep;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  qvltest::WriteFile(dir.file("Group_data"), "a file, not a folder");
  ResultFolders folders;
  const std::string expected =
      Message(41, "Group_data") +
      "Group_data is already there and was not made by this run (a file, folder or link put there by someone "
      "else): it is left as it is and nothing is written through it\n";
  testing::internal::CaptureStdout();
  {
    const qvl::SubFolder sub(folders, qvl::Folder(dir.path()), "Group_data", 41, 42);
    EXPECT_EQ(sub.status(), 2);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(WorkingFolder(), dir.path());
  EXPECT_TRUE(folders.WriteFailed);
  EXPECT_EQ(folders.Results.failed, std::vector<std::string>{"Group_data/"});
  // A path longer than the program builds is refused with the same message,
  // and is not taken for something put there by someone else.
  const std::string name(qvl::kMaxPath, 'x');
  const std::string refused = Message(41, name);
  testing::internal::CaptureStdout();
  const qvl::SubFolder tooLong(folders, qvl::Folder(dir.path()), name.c_str(), 41, 42);
  EXPECT_EQ(tooLong.status(), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), refused);
}

TEST(OpenResult, OpensByFolderAndNameWhereverTheWorkingFolderIs) {
  qvltest::TempDir dir;
  qvltest::TempDir elsewhere;
  qvltest::KeepCwd keep;
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  ResultFolders folders;
  FileHandle file = folders.OpenResult(qvl::Folder(dir.path()), "Summary.xls");
  ASSERT_TRUE(static_cast<bool>(file));
  EXPECT_EQ(file.name(), "Summary.xls");
  std::fputs("cell\t", file.get());
  EXPECT_TRUE(folders.CloseResult(file));
  EXPECT_EQ(qvltest::ReadFile(dir.file("Summary.xls")), "cell\t");
  EXPECT_FALSE(qvltest::FileExists(elsewhere.file("Summary.xls")));
  // A file that cannot be created is named on the console and marks the run.
  testing::internal::CaptureStdout();
  FileHandle missing = folders.OpenResult(qvl::Folder(dir.file("no_such_folder")), "GST.xls");
  EXPECT_FALSE(static_cast<bool>(missing));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n!! ERROR Can't create result file GST.xls ERROR !!\n");
  EXPECT_TRUE(folders.WriteFailed);
}

}  // namespace
