// The command line as a library call: the same result files as the
// program, the console captured and nothing on the caller's own standard
// output, the working folder kept, and an interrupt handed back to the
// caller instead of ending the process.
#include "app/embed.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "output/interrupt.h"
#include "testsupport.h"

namespace {

using namespace std::chrono_literals;

std::string WorkingFolder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

int ThreadCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  closedir(dir);
  return count;
}

// Descriptor 1 into a pipe while it exists: what reaches the caller's own
// standard output.
class OwnStdout {
 public:
  OwnStdout() {
    std::fflush(stdout);
    if (pipe(fds_) != 0) return;
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    saved_ = dup(STDOUT_FILENO);
    dup2(fds_[1], STDOUT_FILENO);
  }
  ~OwnStdout() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(fds_[1]);
    saved_ = -1;
  }
  std::string Read() {
    Restore();
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    close(fds_[0]);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(EmbeddedRun, WritesTheProgramsFilesAndCapturesItsConsole) {
  qvltest::TempDir program;
  qvltest::TempDir embedded;
  const std::string data = qvltest::ExamplePath("nancycats.dat");
  const std::vector<std::string> settings = {"-i",   data,   "-fst",  "pairwise", "n=200",    "-dist", "population",
                                             "POSA", "n=10", "-seed", "9",        "-threads", "2",     "-o"};
  std::vector<std::string> args = settings;
  args.push_back(program.path());
  ASSERT_EQ(qvltest::RunQvl(args, program.path()).status, 1);
  args.back() = embedded.path();

  const std::string before = WorkingFolder();
  OwnStdout own;
  const qvl::EmbeddedRun run = qvl::RunEmbedded(args);
  EXPECT_EQ(own.Read(), "");
  EXPECT_EQ(WorkingFolder(), before);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.signal, 0);
  EXPECT_NE(run.console.find("Run completed"), std::string::npos);
  EXPECT_EQ(run.resultFolder, embedded.file("nancycats.dat_QVLresult00"));
  for (const char* file : {"results.tsv", "F-Statistic/FST_WC84.txt", "Distance_data/POSA_Pop.txt", "tree_fst.nwk"})
    EXPECT_EQ(qvltest::ReadFile(run.resultFolder + "/" + file),
              qvltest::ReadFile(program.file(std::string("nancycats.dat_QVLresult00/") + file)))
        << file;

  ASSERT_TRUE(run.data.loaded);
  EXPECT_EQ(run.data.populations.size(), 17u);
  EXPECT_EQ(run.data.populations.front(), "P01");
  EXPECT_EQ(run.data.individuals.front(), 10);
  EXPECT_EQ(run.data.loci.size(), 9u);
  EXPECT_EQ(run.data.individualNames.size(), 237u);
  EXPECT_EQ(run.data.genotypes, 237 * 9);
  EXPECT_GT(run.data.missing, 0);
}

// Errors end with status -1 and the program's message in the console text.
TEST(EmbeddedRun, AnErrorIsHandedBackWithItsMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::string data = qvltest::ExamplePath("nancycats.dat");
  const Case cases[] = {
      {{"-i", data, "-fst", "xyz"}, "Setting is incorrect!"},
      {{"-i", "/nonexistent/file.dat"}, "Can't open"},
      {{"-fst"}, "No filename specified!"},
  };
  for (const Case& c : cases) {
    OwnStdout own;
    const qvl::EmbeddedRun run = qvl::RunEmbedded(c.args);
    EXPECT_EQ(own.Read(), "");
    EXPECT_EQ(run.status, -1) << c.message;
    EXPECT_NE(run.console.find(c.message), std::string::npos) << run.console;
    EXPECT_FALSE(run.data.loaded);
  }
}

// SIGINT in a long permutation test: the run stops within about a second,
// the process lives on with the caller's handler back, and no worker
// thread is left.
TEST(EmbeddedRun, AnInterruptEndsTheRunAndIsHandedBack) {
  static volatile std::sig_atomic_t callerSaw = 0;
  struct sigaction own {};
  own.sa_handler = [](int) { callerSaw = 1; };
  sigemptyset(&own.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGINT, &own, &previous), 0);
  const int threadsBefore = ThreadCount();

  qvltest::TempDir out;
  const std::vector<std::string> args = {
      "-i",      qvltest::ExamplePath("nancycats.dat"), "-fst", "pairwise", "n=100000000", "-threads", "3", "-o",
      out.path()};
  std::chrono::steady_clock::time_point sent;
  std::thread sender([&sent] {
    std::this_thread::sleep_for(1500ms);
    sent = std::chrono::steady_clock::now();
    kill(getpid(), SIGINT);
  });
  const qvl::EmbeddedRun run = qvl::RunEmbedded(args);
  const auto stopped = std::chrono::steady_clock::now();
  sender.join();

  EXPECT_EQ(run.signal, SIGINT);
  EXPECT_EQ(run.status, -1);
  EXPECT_LT(std::chrono::duration<double>(stopped - sent).count(), 1.0);
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_EQ(callerSaw, 0);  // the engine's guard had the signal, not the caller
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, own.sa_handler);
  kill(getpid(), SIGINT);  // the caller's handler is back
  EXPECT_EQ(callerSaw, 1);
  sigaction(SIGINT, &previous, nullptr);
}

// The embedded guard only records: a second signal ends nothing, nothing
// is raised again when the guard goes, and the host's alarm stays its own.
TEST(EmbeddedGuard, OnlyRecordsTheSignal) {
  static volatile std::sig_atomic_t callerSaw = 0;
  struct sigaction own {};
  own.sa_handler = [](int) { callerSaw = 1; };
  sigemptyset(&own.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGINT, &own, &previous), 0);
  alarm(100);
  {
    qvl::InterruptGuard guard(qvl::InterruptGuard::Caller::Embedded);
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(qvl::PendingInterrupt(), SIGINT);
    EXPECT_THROW(qvl::CheckInterrupt(), qvl::Interrupted);
  }
  EXPECT_GT(alarm(0), 90u);
  EXPECT_EQ(callerSaw, 0);
  EXPECT_EQ(qvl::PendingInterrupt(), 0);
  sigaction(SIGINT, &previous, nullptr);
}

}  // namespace
