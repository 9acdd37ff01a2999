// The progress line of long loops under a pseudo-terminal: one line
// rewritten in place with done/total, the rate and the time left, cleared
// when the loop ends, in place of the loop's progress marks. Without a
// terminal the marks stay (the other end-to-end tests read them).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

struct TerminalRun {
  int status = -1;
  std::string output;
};

// Runs qvl with its standard output (and error) on a pseudo-terminal.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd) {
  TerminalRun run;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return run;
  if (pid == 0) qvltest::ExecQvl(args, cwd);
  char buffer[4096];
  while (true) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the child has closed its side
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

struct ProgressCase {
  const char* name;
  std::vector<std::string> options;
  std::string line;     // the start of the progress line
  std::string mark;     // the progress marks it replaces (a terminal ends lines with "\r\n")
  bool inbred = false;  // every data row flagged haploid (random discarding runs)
};

// The data file with the flag column of every data row set to haploid.
std::string Inbred(const std::string& data) {
  std::string out;
  std::size_t start = 0;
  for (int line = 1; start < data.size(); ++line) {
    std::size_t end = data.find('\n', start);
    end = end == std::string::npos ? data.size() : end + 1;
    std::string text = data.substr(start, end - start);
    const std::size_t flag = text.find("\td\t");
    if (line > 2 && flag != std::string::npos && flag == text.find('\t')) text[flag + 1] = 'h';
    out += text;
    start = end;
  }
  return out;
}

class ProgressOnTerminal : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressOnTerminal, OneLineInPlaceThenCleared) {
  const ProgressCase& c = GetParam();
  qvltest::TempDir dir;
  const std::string data = qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat"));
  qvltest::WriteFile(dir.file("cats.dat"), c.inbred ? Inbred(data) : data);
  std::vector<std::string> args = {"-i", "cats.dat", "-seed", "3"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const TerminalRun run = RunOnTerminal(args, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::size_t first = run.output.find("\r" + c.line);
  ASSERT_NE(first, std::string::npos) << run.output;
  // The last state shows every step done, then the line is cleared.
  const std::size_t last = run.output.rfind("\r" + c.line);
  const std::size_t end = run.output.find('\n', last);
  const std::string shown = run.output.substr(last, end - last);
  EXPECT_NE(shown.find("/s, 0:00 left\x1b[K\r\x1b[K"), std::string::npos) << shown;
  const std::string state = shown.substr(1, shown.find(',') - 1);
  const std::string counts = state.substr(state.rfind(' ') + 1);
  EXPECT_EQ(counts.substr(0, counts.find('/')), counts.substr(counts.find('/') + 1)) << shown;
  // Between the first and the last state nothing but the line is written.
  EXPECT_EQ(run.output.substr(first, last - first).find('\n'), std::string::npos);
  EXPECT_EQ(run.output.find(c.mark), std::string::npos) << run.output;
}

const ProgressCase kCases[] = {
    {"Permutations", {"-fst", "pairwise", "n=3000"}, "Permutations ", "Calc Replica:"},
    {"GlobalPermutations", {"-fst", "global", "n=3000"}, "Global permutations ", "Calc Replica:"},
    {"RandomDiscardingPermutations", {"-fst", "pairwise", "RD=ON", "n=300"}, "Permutations ", "Calc Replica:"},
    {"Bootstraps", {"-dist", "population", "POSA", "n=300"}, "Bootstraps ", "0 ?1 ?"},
    {"IndividualPairsOfBootstraps", {"-dist", "individual", "POSA", "n=20"}, "Individual pairs ", "!!"},
    {"IndividualPairs", {"-dist", "individual", "POSA", "DSG"}, "Individual pairs ", "!!"},
    {"HeterozygosityReplicas", {"-hetrange", "n=300"}, "Heterozygosity range replicas ", "time...\r\n."},
    {"RandomDiscardingReplicates", {}, "Random discarding replicates ", "3#", true},
};

// -quiet on a terminal: neither the line nor the marks it replaces.
TEST_P(ProgressOnTerminal, QuietShowsNeither) {
  const ProgressCase& c = GetParam();
  qvltest::TempDir dir;
  const std::string data = qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat"));
  qvltest::WriteFile(dir.file("cats.dat"), c.inbred ? Inbred(data) : data);
  std::vector<std::string> args = {"-i", "cats.dat", "-seed", "3", "-quiet"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const TerminalRun run = RunOnTerminal(args, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output.find('\r' + c.line), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("\x1b[K"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(c.mark), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Run completed"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Loops, ProgressOnTerminal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

// Without a terminal the same run prints the marks and no progress line.
TEST(ProgressWithoutTerminal, MarksAsBefore) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  const qvltest::RunResult r =
      qvltest::RunQvl({"-i", "cats.dat", "-seed", "3", "-fst", "pairwise", "n=50"}, dir.path());
  ASSERT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("\nCalc Replica: 49"), std::string::npos);
  EXPECT_EQ(r.output.find('\r'), std::string::npos);
}

// Without a terminal every bootstrap replicate prints one line of marks, a
// "d ?" per drawn locus, also where replicates are summed in groups
// (eleven replicates: a group of eight, then three).
TEST(ProgressWithoutTerminal, BootstrapMarksOneLinePerReplicate) {
  struct Case {
    std::vector<std::string> words;
    std::string line;
  };
  const Case cases[] = {
      {{}, "0 ?1 ?2 ?3 ?4 ?5 ?6 ?7 ?8 ?\n"},
      {{"bl=4"}, "0 ?1 ?2 ?3 ?\n"},
  };
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-i", "cats.dat", "-seed", "3", "-dist", "population", "POSA", "n=11"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
    ASSERT_EQ(r.status, 1) << r.output;
    std::string expected;
    for (int b = 0; b < 11; ++b) expected += c.line;
    const std::size_t at = r.output.find("\n0 ?");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(at + 1, expected.size()), expected) << c.line;
    EXPECT_EQ(r.output.find("0 ?", at + 1 + expected.size()), std::string::npos) << c.line;
  }
}

}  // namespace
