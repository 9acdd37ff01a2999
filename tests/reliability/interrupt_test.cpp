// A run ended by SIGINT or SIGTERM: the run log's last line says that it
// was interrupted, everything written before stays as it was, SIGTERM ends
// the program with status 255 and SIGINT with the interrupt itself (what a
// shell expects: a script stops). A run that prints its progress stops at
// the next message, closing its files, and its end line names the
// sub-folder it was in; a long loop that prints nothing is ended from the
// signal handler after a grace time. A SIGINT that was ignored when qvl
// started (a background job) stays ignored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "output/ausgabe.h"
#include "output/interrupt.h"
#include "sandbox.h"
#include "testsupport.h"

namespace {

using namespace std::chrono_literals;

// Waits up to `limit` for `path` to contain `text`.
bool WaitFor(const std::string& path, const std::string& text, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (qvltest::ReadFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Waits up to `limit` for the child to end; its wait status, or -1 (the
// child is killed then).
int WaitEnd(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Runs that are interrupted while they work: the permutation test prints
// every replica; the heterozygosity range prints nothing within the
// replicas of a population.
struct Work {
  std::vector<std::string> options;
  const char* started;  // console text once the long part runs
  const char* endLine;  // the run log's last line, after "%s" the signal name
};
const Work kPermutations = {{"-fst", "pairwise", "n=100000000"},
                            "Calc Replica: 1",
                            "Run interrupted by %s in F-Statistic: the results are incomplete\n"};
// The first population's mark comes right before its replicas: from then on
// the run prints nothing, so the signal cannot meet a checkpoint before it.
const Work kSilentLoop = {{"-fst", "global", "n=0", "-hetrange", "n=100000000"},
                          "Calculate random heterozygosity range\n! This may take a long time...\n.",
                          "Run interrupted by %s: the results are incomplete\n"};

struct InterruptCase {
  const char* name;
  const Work* work;
  bool ignoreInt;  // SIGINT ignored when qvl starts
  int signal;      // the signal that ends the run
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class InterruptedRun : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptedRun, MarksTheRunLogAndEndsAsShellsExpect) {
  const InterruptCase c = GetParam();
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("nancycats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  const std::string console = dir.file("console.txt");
  std::vector<std::string> args = {"-i", "nancycats.dat"};
  args.insert(args.end(), c.work->options.begin(), c.work->options.end());
  args.insert(args.end(), {"-seed", "7"});
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) _exit(127);
    dup2(out, 1);
    if (c.ignoreInt) signal(SIGINT, SIG_IGN);
    qvltest::ExecQvl(args, dir.path());
  }
  ASSERT_TRUE(WaitFor(console, c.work->started, 60s)) << qvltest::ReadFile(console);
  if (c.ignoreInt) {
    ASSERT_EQ(kill(pid, SIGINT), 0);
    std::this_thread::sleep_for(300ms);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "an ignored SIGINT ended the run";
  }
  ASSERT_EQ(kill(pid, c.signal), 0);
  const int status = WaitEnd(pid, 60s);
  ASSERT_NE(status, -1) << "the run did not end after the signal";
  if (c.signal == SIGINT) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "wait status " << status;
  }

  const std::string whole = qvltest::ReadFile(dir.file("nancycats.dat_QVLresult00/QVL.log"));
  // The record of the run stands before the end line; the seed is there.
  EXPECT_NE(qvltest::RunRecordOf(whole).find("\nSeed: "), std::string::npos) << whole;
  const std::string log = qvltest::WithoutRunRecord(whole);
  char endLine[200];
  std::snprintf(endLine, sizeof endLine, c.work->endLine, c.signal == SIGINT ? "SIGINT" : "SIGTERM");
  // The step lines of the analyses that ended stay as they were, and the
  // end line follows them.
  const std::string tail = std::string("...\n") + (c.work == &kSilentLoop ? "" : "\n") + endLine;
  ASSERT_GE(log.size(), tail.size()) << log;
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  EXPECT_NE(log.find("\nMake Genepop files...\n"), std::string::npos) << log;
  EXPECT_FALSE(qvltest::ReadFile(dir.file("nancycats.dat_QVLresult00/Summary.xls")).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun,
                         ::testing::Values(InterruptCase{"SIGINTAtAMessage", &kPermutations, false, SIGINT},
                                           InterruptCase{"SIGTERMAtAMessage", &kPermutations, false, SIGTERM},
                                           InterruptCase{"SIGINTInASilentLoop", &kSilentLoop, false, SIGINT},
                                           InterruptCase{"SIGTERMInASilentLoop", &kSilentLoop, false, SIGTERM},
                                           InterruptCase{"IgnoredSIGINTThenSIGTERM", &kPermutations, true, SIGTERM}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// In one process: a recorded signal is seen at the next checkpoint (every
// console message is one), and seen only once it has been dealt with.
TEST(InterruptGuard, TheNextMessageIsTheCheckpoint) {
  qvl::InterruptGuard guard;
  EXPECT_NO_THROW(AUSGABE(12, nullptr));
  ASSERT_EQ(std::raise(SIGTERM), 0);
  EXPECT_EQ(qvl::PendingInterrupt(), SIGTERM);
  int seen = 0;
  try {
    AUSGABE(12, nullptr);
  } catch (const qvl::Interrupted& stop) {
    seen = stop.signal;
  }
  EXPECT_EQ(seen, SIGTERM);
  EXPECT_EQ(qvl::EndAfterInterrupt(seen), -1);
  EXPECT_EQ(qvl::PendingInterrupt(), 0);
  EXPECT_NO_THROW(qvl::CheckInterrupt());
}

}  // namespace
