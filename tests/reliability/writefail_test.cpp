// Result files that cannot be written: the run is carried out on a small
// tmpfs that fills up. Every failed file is named on the console, the run
// goes on with the next analysis, and the command line ends with status 255.
// Needs root (mount); skipped otherwise.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sandbox.h"
#include "testsupport.h"

namespace {

// A tmpfs of `size` mounted on a folder; unmounted when the object goes out
// of scope, whatever the test did.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const char* size) : folder_(folder) {
    mkdir(folder.c_str(), 0777);
    const std::string options = std::string("size=") + size;
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_ && umount(folder_.c_str()) != 0) umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string error_;
};

// Writes `file` until the file system holding it is full.
void FillUp(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) return;
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
  }
  // The last partial block: byte by byte until nothing more fits.
  while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
  }
  std::fclose(f);
}

// Names of the files reported as not written ("Can't create result file X"
// or "Can't write result file X completely").
std::vector<std::string> FailedFiles(const std::string& output) {
  std::vector<std::string> names;
  const std::string kinds[] = {"Can't create result file ", "Can't write result file "};
  const std::string end = " ERROR !!";
  const std::string completely = " completely";
  std::size_t pos = 0;
  while (true) {
    std::size_t found = std::string::npos;
    std::size_t length = 0;
    for (const std::string& kind : kinds) {
      const std::size_t at = output.find(kind, pos);
      if (at < found) {
        found = at;
        length = kind.size();
      }
    }
    if (found == std::string::npos) break;
    const std::size_t nameBegin = found + length;
    const std::size_t stop = output.find(end, nameBegin + 1);
    if (stop == std::string::npos) break;
    std::string name = output.substr(nameBegin, stop - nameBegin);
    if (name.size() > completely.size() &&
        name.compare(name.size() - completely.size(), std::string::npos, completely) == 0)
      name.erase(name.size() - completely.size());
    names.push_back(name);
    pos = stop + end.size();
  }
  return names;
}

class WriteFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs";
    qvlrel::PrepareChildRuns();
  }
};

// Every file of the result folder below `folder`, relative to it.
std::vector<std::string> ResultFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

// The text before the last line of a run log (its end line).
std::string WithoutEndLine(const std::string& log) {
  const std::size_t end = log.size() >= 2 ? log.rfind('\n', log.size() - 2) : std::string::npos;
  return end == std::string::npos ? std::string() : log.substr(0, end + 1);
}

// The disk fills up during the run; the same run with room enough is the
// reference. Every file that the full disk left missing or different from
// the reference must have been reported by name (the run log differs from
// the reference in its end line only, which names the failures); the last
// analysis still runs; the status is 255 (and 1 for the reference run).
TEST_F(WriteFailure, DiskFullDuringTheRunReportsEveryIncompleteFile) {
  qvltest::TempDir dir;
  const std::string small = dir.file("small");
  const std::string large = dir.file("large");
  SmallDisk smallDisk(small, "256k");
  SmallDisk largeDisk(large, "32m");
  if (!smallDisk.mounted() || !largeDisk.mounted())
    GTEST_SKIP() << "tmpfs cannot be mounted here: " << smallDisk.error() << largeDisk.error();
  for (const std::string& d : {small, large})
    std::filesystem::copy_file(qvltest::ExamplePath("nancycats.dat"), d + "/nancycats.dat");

  const qvltest::RunResult reference = qvltest::RunQvl(qvlrel::AllAnalyses("nancycats.dat"), large);
  ASSERT_EQ(reference.status, 1) << reference.output;
  EXPECT_TRUE(FailedFiles(reference.output).empty()) << reference.output;

  const qvltest::RunResult run = qvltest::RunQvl(qvlrel::AllAnalyses("nancycats.dat"), small);
  EXPECT_EQ(run.status, 255) << run.output;
  const std::vector<std::string> failed = FailedFiles(run.output);
  ASSERT_FALSE(failed.empty()) << run.output;

  const std::string result = "/nancycats.dat_QVLresult00/";
  const std::string referenceLog = qvltest::ReadFile(large + result + "QVL.log");
  const std::string log = qvltest::ReadFile(small + result + "QVL.log");
  EXPECT_EQ(referenceLog.substr(WithoutEndLine(referenceLog).size()), "Run completed\n");
  if (std::find(failed.begin(), failed.end(), "QVL.log") == failed.end()) {
    const std::string endLine = log.substr(WithoutEndLine(log).size());
    EXPECT_EQ(endLine.rfind("Run incomplete; not written: ", 0), 0u) << endLine;
    EXPECT_NE(endLine.find(failed.front()), std::string::npos) << endLine;
    EXPECT_EQ(WithoutEndLine(log), WithoutEndLine(referenceLog));
  }
  int complete = 0;
  for (const std::string& file : ResultFiles(large + result)) {
    if (file == "QVL.log") continue;  // compared above
    const std::string written = small + result + file;
    if (qvltest::FileExists(written) && qvltest::ReadFile(written) == qvltest::ReadFile(large + result + file)) {
      ++complete;
      continue;
    }
    const std::string name = std::filesystem::path(file).filename().string();
    EXPECT_NE(std::find(failed.begin(), failed.end(), name), failed.end())
        << file << " is incomplete but was not reported";
  }
  EXPECT_GT(complete, 0) << "the disk was full before the first file";
  // The analyses after the first failure still ran: the heterozygosity
  // range, the last one, reported its replicas.
  const std::size_t firstFailure = run.output.find("result file");
  EXPECT_NE(run.output.find("Calc Replica", firstFailure), std::string::npos) << run.output;
}

// The disk is full before the run starts: no file, not even the run log,
// can be written.
TEST_F(WriteFailure, FullDiskFromTheStartReportsTheRunLog) {
  qvltest::TempDir dir;
  const std::string mnt = dir.file("disk");
  SmallDisk disk(mnt, "64k");
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << disk.error();
  std::filesystem::copy_file(qvltest::ExamplePath("nancycats.dat"), mnt + "/nancycats.dat");
  FillUp(mnt + "/filler");

  const qvltest::RunResult run = qvltest::RunQvl(
      {"-i", "nancycats.dat", "-dist", "population", "POSA", "-fst", "global", "n=0", "-seed", "7"}, mnt);
  EXPECT_EQ(run.status, 255) << run.output;
  const std::vector<std::string> failed = FailedFiles(run.output);
  EXPECT_NE(std::find(failed.begin(), failed.end(), "QVL.log"), failed.end()) << run.output;
  EXPECT_NE(std::find(failed.begin(), failed.end(), "Allelecount.xls"), failed.end()) << run.output;
  EXPECT_NE(std::find(failed.begin(), failed.end(), "GlobFst.xls"), failed.end()) << run.output;
}

// No inodes left once the result folder and its run log are made: every
// sub-folder fails with its own message (the F-statistics one names
// F-Statistic, not Distance_data), each analysis is skipped, the command
// line ends with 255 and the run log's end line names every folder.
TEST_F(WriteFailure, NoInodesForTheSubFoldersNamesEachAndEndsWith255) {
  qvltest::TempDir dir;
  const std::string mnt = dir.file("disk");
  // The file system's root, the data file, the result folder and its run log.
  SmallDisk disk(mnt, "1m,nr_inodes=4");
  if (!disk.mounted()) GTEST_SKIP() << "tmpfs cannot be mounted here: " << disk.error();
  std::filesystem::copy_file(qvltest::ExamplePath("nancycats.dat"), mnt + "/nancycats.dat");

  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", "nancycats.dat", "-dist", "population", "individual", "POSA", "n=2", "-fst", "global",
                       "n=0", "-format", "msvar", "im", "-hetrange", "n=2", "-seed", "7"},
                      mnt);
  EXPECT_EQ(run.status, 255) << run.output;
  const std::string result = mnt + "/nancycats.dat_QVLresult00";
  ASSERT_TRUE(qvltest::FileExists(result + "/QVL.log")) << run.output;
  const std::string log = qvltest::ReadFile(result + "/QVL.log");
  // Folder, its name in its message.
  const std::pair<const char*, const char*> folders[] = {
      {"Allelecount", "Allelcount"},         {"Single_data", "Single_data"},     {"Group_data", "Group_data"},
      {"Formats&Data", "Formats&Data"},      {"Distance_data", "Distance_data"}, {"F-Statistic", "F-Statistic"},
      {"Resampling_data", "Resampling_data"}};
  for (const auto& [folder, shown] : folders) {
    EXPECT_FALSE(qvltest::FileExists(result + "/" + folder)) << folder;
    EXPECT_NE(run.output.find(std::string("!! ERROR Can't create Subfolder ") + shown + "! ERROR !!"),
              std::string::npos)
        << folder << "\n"
        << run.output;
    EXPECT_NE(log.find(std::string(folder) + "/"), std::string::npos) << folder << "\n" << log;
  }
  // Population and individual distances: Distance_data twice, never for the F-statistics.
  const std::string distance = "Can't create Subfolder Distance_data!";
  int distanceMessages = 0;
  for (std::size_t at = run.output.find(distance); at != std::string::npos; at = run.output.find(distance, at + 1))
    ++distanceMessages;
  EXPECT_EQ(distanceMessages, 2) << run.output;
  EXPECT_NE(log.find("\nRun incomplete; not written: "), std::string::npos) << log;
}

}  // namespace
