// Result folders are never shared, overwritten or reused: two runs on the
// same data file that start at the same moment each get a folder of their
// own with their own complete run log (the creation of the numbered folder
// is what claims it), and anything that already has a folder's name is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sandbox.h"
#include "testsupport.h"

namespace {

// Starts one qvl process per entry of `count`, all held at a gate until
// every one is forked, then released together. Returns their exit statuses
// (-1 for an abnormal end).
std::vector<int> RunTogether(int count, const std::vector<std::string>& args, const std::string& cwd) {
  int gate[2];
  if (pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char byte;
      // Blocks until the parent closes its end of the gate.
      while (read(gate[0], &byte, 1) > 0) {
      }
      close(gate[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 1);
      qvltest::ExecQvl(args, cwd);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate for every child at once
  std::vector<int> statuses;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return statuses;
}

TEST(ResultFolders, RunsStartedTogetherGetTheirOwn) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("same.dat"),
                     "2\t\t\t.\t.\t.\t.\n\t\t\tL1\tL1b\tL2\tL2b\n"
                     "A\td\t1\t120\t124\t88\t90\nA\td\t1\t122\t120\t90\t92\n"
                     "B\td\t2\t120\t120\t88\t88\nB\th\t2\t124\t124\t92\t92\n");
  const std::vector<std::string> args = {"-i",   "same.dat", "-dist", "population", "POSA",
                                         "-fst", "global",   "n=0",   "-seed",      "7"};
  const int rounds = 8;
  const int together = 2;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<int> statuses = RunTogether(together, args, dir.path());
    ASSERT_EQ(statuses.size(), static_cast<std::size_t>(together));
    for (int s : statuses) EXPECT_EQ(s, 1) << "round " << round;
  }

  // Exactly one folder per run, numbered 00 .. 15 without a gap.
  std::set<std::string> folders;
  for (const std::string& name : qvlrel::ListFolder(dir.path()))
    if (name != "same.dat") folders.insert(name);
  std::set<std::string> expected;
  for (int i = 0; i < rounds * together; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "same.dat_QVLresult%.2d", i);
    expected.insert(name);
  }
  EXPECT_EQ(folders, expected);

  // Every run log is one whole run: one settings block, each step line once,
  // the last analysis, then (the record of the run left out) the end line
  // of a completed run.
  for (const std::string& folder : expected) {
    const std::string log = qvltest::WithoutRunRecord(qvltest::ReadFile(dir.file(folder + "/QVL.log")));
    auto count = [&log](const std::string& text) {
      int n = 0;
      for (std::size_t p = log.find(text); p != std::string::npos; p = log.find(text, p + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("Quorvel-Log"), 1) << folder << ":\n" << log;
    EXPECT_EQ(count("Count Allels..."), 1) << folder << ":\n" << log;
    EXPECT_EQ(count("Calculate Distances..."), 1) << folder << ":\n" << log;
    EXPECT_EQ(count("Do some F-statistics..."), 1) << folder << ":\n" << log;
    const std::string tail = "Do some F-statistics...\nRun completed\n";
    EXPECT_EQ(log.size() >= tail.size() ? log.substr(log.size() - tail.size()) : log, tail) << folder << ":\n" << log;
    EXPECT_TRUE(qvltest::FileExists(dir.file(folder + "/Distance_data/POSA_Pop.txt"))) << folder;
  }
}

// Whatever already has a result folder's name (a folder, a file, a link to
// another folder, a dangling link) is skipped and left as it is.
TEST(ResultFolders, ExistingNamesAreNeverReused) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("same.dat"), "2\t\t\t.\t.\n\t\t\tL1\tL1b\nA\td\t1\t120\t124\nB\td\t2\t120\t120\n");
  ASSERT_EQ(mkdir(dir.file("same.dat_QVLresult00").c_str(), 0777), 0);
  qvltest::WriteFile(dir.file("same.dat_QVLresult00/QVL.log"), "earlier run\n");
  qvltest::WriteFile(dir.file("same.dat_QVLresult01"), "a file\n");
  ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0777), 0);
  ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("same.dat_QVLresult02").c_str()), 0);
  ASSERT_EQ(symlink(dir.file("missing").c_str(), dir.file("same.dat_QVLresult03").c_str()), 0);

  const qvltest::RunResult run = qvltest::RunQvl({"-i", "same.dat", "-fst", "global", "n=0", "-seed", "7"}, dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(qvltest::ReadFile(dir.file("same.dat_QVLresult04/QVL.log")).find("Do some F-statistics..."),
            std::string::npos);
  EXPECT_EQ(qvltest::ReadFile(dir.file("same.dat_QVLresult00/QVL.log")), "earlier run\n");
  EXPECT_EQ(qvlrel::ListFolder(dir.file("same.dat_QVLresult00")), std::vector<std::string>{"QVL.log"});
  EXPECT_EQ(qvltest::ReadFile(dir.file("same.dat_QVLresult01")), "a file\n");
  EXPECT_TRUE(qvlrel::ListFolder(dir.file("elsewhere")).empty());
  EXPECT_FALSE(qvltest::FileExists(dir.file("missing")));
}

}  // namespace
