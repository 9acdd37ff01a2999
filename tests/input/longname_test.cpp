// Long data-file names are used as given: a name is never cut, so the file
// analysed is the file named. Up to the system's path limit a name works,
// or the load is refused with a message; beyond it the file cannot be
// opened, which is said too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "testsupport.h"

namespace {

const std::string kData =
    "2\t\t\t.\t.\t.\t.\n\t\t\tL1\tL1b\tL2\tL2b\nA\td\t1\t120\t124\t88\t90\nB\td\t2\t120\t120\t88\t88\n";

// A relative file name of exactly `length` characters below `root`: folders
// of 199 characters, then the file. The file and the file named by the
// name without its last character are both written, with different data.
// Made through folder descriptors, since the full path may be longer than
// the system lets a path be.
struct LongName {
  std::string name;
  std::string folder;  // the folder part of name (without the last "/")
  std::string file;    // the last part of name
};

LongName MakeLongName(const std::string& root, std::size_t length) {
  LongName made;
  std::size_t left = length;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  while (left > 201) {
    const std::string part(199, 'd');
    mkdirat(fd, part.c_str(), 0755);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    made.folder += (made.folder.empty() ? "" : "/") + part;
    left -= 200;
  }
  made.file = std::string(left, 'f');
  made.name = made.folder + "/" + made.file;
  const std::string files[] = {made.file, made.file.substr(0, left - 1)};
  const std::string contents[] = {kData, kData + "C\td\t3\t122\t122\t90\t90\n"};
  for (int i = 0; i < 2; ++i) {
    const int out = openat(fd, files[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(out, 0);
    EXPECT_EQ(write(out, contents[i].data(), contents[i].size()), static_cast<ssize_t>(contents[i].size()));
    close(out);
  }
  close(fd);
  return made;
}

// Whether `entry` exists in the folder `folder` below `root`, and its content.
bool Exists(const std::string& root, const std::string& folder, const std::string& entry) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::size_t from = 0;
  while (fd >= 0 && from < folder.size()) {
    const std::size_t slash = folder.find('/', from);
    const std::string part = folder.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
    from = slash == std::string::npos ? folder.size() : slash + 1;
  }
  if (fd < 0) return false;
  struct stat st;
  const bool found = fstatat(fd, entry.c_str(), &st, 0) == 0;
  close(fd);
  return found;
}

struct Length {
  std::size_t length;
  bool works;
  const char* message;  // for a refused name: a part of the console output
};

void PrintTo(const Length& c, std::ostream* os) { *os << c.length << " characters"; }

class LongDataFileName : public ::testing::TestWithParam<Length> {};

TEST_P(LongDataFileName, IsUsedWholeOrRefusedWithAMessage) {
  const Length& c = GetParam();
  qvltest::TempDir dir;
  const LongName made = MakeLongName(dir.path(), c.length);
  ASSERT_EQ(made.name.size(), c.length);
  const qvltest::RunResult run = qvltest::RunQvl({"-i", made.name}, dir.path());
  const std::string prefixResult = made.file.substr(0, made.file.size() - 1) + "_QVLresult00";
  EXPECT_FALSE(Exists(dir.path(), made.folder, prefixResult)) << "the file of the cut name was analysed";
  if (c.works) {
    EXPECT_EQ(run.status, 1) << run.output.substr(0, 2000);
    EXPECT_TRUE(Exists(dir.path(), made.folder, made.file + "_QVLresult00/QVL.log"));
    // Populations A and B, not the third of the other file.
    EXPECT_NE(run.output.find("\nB "), std::string::npos);
    EXPECT_EQ(run.output.find("\nC "), std::string::npos);
  } else {
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(0, 2000);
    EXPECT_FALSE(Exists(dir.path(), made.folder, made.file + "_QVLresult00"));
  }
}

const Length kLengths[] = {
    {1023, true, nullptr},
    {1024, true, nullptr},
    {2047, true, nullptr},
    {2048, true, nullptr},
    {3000, true, nullptr},
    // The result folder beside the file would be longer than a path may be.
    {4095, false, "!! ERROR The path of the result folder is longer than 4096 characters ERROR !!"},
    // The name itself is longer than a path may be.
    {4096, false, "\nWrong Filename or Path!\nCan't open \""},
    {6000, false, "\": File name too long\n"},
};

INSTANTIATE_TEST_SUITE_P(Lengths, LongDataFileName, ::testing::ValuesIn(kLengths),
                         [](const ::testing::TestParamInfo<Length>& info) {
                           return "Characters" + std::to_string(info.param.length);
                         });

}  // namespace
