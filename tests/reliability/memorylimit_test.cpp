// Working tables that would not fit the memory limit: the individual
// distances of a data set with many individuals are skipped with a message,
// every other analysis of the run goes on, and the run ends with status 255
// (its results are incomplete). QVL_MEMORY_LIMIT_MB sets the limit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "testsupport.h"

namespace {

// `individuals` individuals in two populations, one locus.
// One locus; individual i types 100 + i % 9 / 100 + i % 4 and belongs to
// population A or B (first and second half), or with `ownPopulation` to a
// population of its own, "P<i>".
std::string ManyIndividuals(int individuals, bool ownPopulation = false) {
  std::string text = "2\t\t\t.\t.\n\t\t\tL1\tL1b\n";
  for (int i = 0; i < individuals; ++i) {
    text += ownPopulation ? "P" + std::to_string(i) : std::string(i < individuals / 2 ? "A" : "B");
    text += "\td\t1\t" + std::to_string(100 + i % 9) + "\t" + std::to_string(100 + i % 4) + "\n";
  }
  return text;
}

// Sets (or, with a null value, removes) an environment variable for the
// runs of one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

const std::vector<std::string> kArgs = {"-i",   "many.dat", "-dist", "population", "individual", "POSA",
                                        "-fst", "global",   "n=0",   "-seed",      "7"};

// 400 individuals need 400 * 400 cells of two tables of doubles for one
// measure: about 2.4 MB, above a limit of 1 MB.
TEST(MemoryLimit, IndividualDistancesAboveTheLimitAreSkipped) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("many.dat"), ManyIndividuals(400));
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "1");

  const qvltest::RunResult run = qvltest::RunQvl(kArgs, dir.path());
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(
      run.output.find("The distance tables of 400 samples would need 2 MB of memory, more than the limit of 1 MB"),
      std::string::npos)
      << run.output;
  const std::string result = dir.file("many.dat_QVLresult00/");
  EXPECT_FALSE(qvltest::FileExists(result + "Distance_data/POSA_Ind.txt"));
  // The population distances (two samples) and the F-statistics still ran.
  EXPECT_NE(qvltest::ReadFile(result + "Distance_data/POSA_Pop.txt").find("A"), std::string::npos);
  EXPECT_TRUE(qvltest::FileExists(result + "F-Statistic/GlobFst.xls"));
  const std::string log = qvltest::ReadFile(result + "QVL.log");
  EXPECT_NE(log.find("Calculate Individual Distances..."), std::string::npos) << log;
  EXPECT_NE(log.find("Do some F-statistics..."), std::string::npos) << log;
}

// The same data under a limit they fit: the matrix is written, status 1.
TEST(MemoryLimit, IndividualDistancesWithinTheLimitRun) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("many.dat"), ManyIndividuals(400));
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "3");

  const qvltest::RunResult run = qvltest::RunQvl(kArgs, dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output.find("would need"), std::string::npos);
  EXPECT_FALSE(qvltest::ReadFile(dir.file("many.dat_QVLresult00/Distance_data/POSA_Ind.txt")).empty());
}

// Very many populations (one individual each): the population distances,
// the pairwise F-statistics and F-beta all need square tables of every
// population pair and are skipped above the limit; the global F-statistics
// still run.
TEST(MemoryLimit, ManyPopulationsSkipThePairTables) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("pops.dat"), ManyIndividuals(600, true));
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "1");

  const qvltest::RunResult run = qvltest::RunQvl(
      {"-i", "pops.dat", "-dist", "population", "POSA", "-fst", "global", "pairwise", "beta", "n=2", "-seed", "7"},
      dir.path());
  EXPECT_EQ(run.status, 255) << run.output;
  for (const char* what : {"The distance tables of 600 samples would need",
                           "The pairwise F-statistics tables would need", "The F-beta table would need"})
    EXPECT_NE(run.output.find(what), std::string::npos) << what << "\n" << run.output;
  const std::string result = dir.file("pops.dat_QVLresult00/");
  EXPECT_FALSE(qvltest::FileExists(result + "F-Statistic/FST_WC84.txt"));
  EXPECT_FALSE(qvltest::FileExists(result + "F-Statistic/Beta_POP.xls"));
  EXPECT_FALSE(qvltest::ReadFile(result + "F-Statistic/GlobFst.xls").empty());
}

// A Genepop or Structure file is converted in memory: one whose conversion
// would need more than the limit is rejected before it is read whole, with
// exit status 255 and no result folder.
TEST(MemoryLimit, ForeignFileAboveTheLimitIsRejected) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  std::string genepop = "title\nL1\nL2\nPop\n";
  for (int i = 0; i < 12000; ++i) genepop += "ind, 0102 0304\n";
  qvltest::WriteFile(dir.file("big.gen"), genepop);
  std::string structure = "L1 L2\n";
  for (int i = 0; i < 12000; ++i) structure += "a 1 2 3 4\n";
  qvltest::WriteFile(dir.file("big.str"), structure);
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "1");
  for (const char* file : {"big.gen", "big.str"}) {
    const qvltest::RunResult run = qvltest::RunQvl({"-i", file}, dir.path());
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(
        run.output.find("Error in data file \"" + std::string(file) + "\": converting its 0 MB would need about "),
        std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("more than the limit of 1 MB (QVL_MEMORY_LIMIT_MB)"), std::string::npos) << run.output;
    EXPECT_FALSE(qvltest::FileExists(dir.file(std::string(file) + "_QVLresult00")));
  }
  // Within the limit the same file is read.
  ScopedEnv roomy("QVL_MEMORY_LIMIT_MB", "64");
  EXPECT_EQ(qvltest::RunQvl({"-i", "big.gen"}, dir.path()).status, 1);
}

// QVL_MEMORY_LIMIT_MB that is not a positive whole number of megabytes:
// the run is refused before anything is made (no run under a limit other
// than the one asked for), with a message naming the value, status 255.
// Valid values still run.
struct LimitCase {
  const char* value;
  bool valid;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class MemoryLimitSetting : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimitSetting, InvalidValuesAreRefusedBeforeTheRun) {
  const LimitCase c = GetParam();
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("many.dat"), ManyIndividuals(10));
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", c.value);
  const qvltest::RunResult run = qvltest::RunQvl(kArgs, dir.path());
  const std::string message = std::string("QVL_MEMORY_LIMIT_MB is \"") + c.value +
                              "\", not a positive whole number of megabytes: nothing is analysed";
  if (c.valid) {
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.find("QVL_MEMORY_LIMIT_MB"), std::string::npos) << run.output;
    EXPECT_TRUE(qvltest::FileExists(dir.file("many.dat_QVLresult00/Distance_data/POSA_Ind.txt")));
  } else {
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_EQ(qvlrel::ListFolder(dir.path()), std::vector<std::string>{"many.dat"});
  }
}

INSTANTIATE_TEST_SUITE_P(Values, MemoryLimitSetting,
                         ::testing::Values(LimitCase{"abc", false}, LimitCase{"0", false}, LimitCase{"-5", false},
                                           LimitCase{"", false}, LimitCase{"1.5", false}, LimitCase{"12MB", false},
                                           LimitCase{"99999999999999999999", false},
                                           LimitCase{"17592186044416", false},  // 2^44 MB: 2^64 bytes
                                           LimitCase{"12", true}, LimitCase{"+12", true}, LimitCase{" 12", true}),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                           return "Case" + std::to_string(info.index) + (info.param.valid ? "Valid" : "Invalid");
                         });

#if !defined(__SANITIZE_ADDRESS__)
// Runs qvl with an address-space limit (ulimit -v); the exit status, -1
// after a signal.
int RunWithAddressLimit(const std::vector<std::string>& args, const std::string& cwd, rlim_t bytes,
                        std::string& output) {
  const std::string out = cwd + "/console.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    if (std::freopen(out.c_str(), "wb", stdout) == nullptr) _exit(127);
    qvltest::ExecQvl(args, cwd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  output = qvltest::ReadFile(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Memory that runs out although the limit allowed it (here: the limit is
// raised above an address-space limit of the process): the analysis ends
// with message 18 instead of the program, and the run goes on. (Not in the
// AddressSanitizer build, which cannot run under an address-space limit.)
TEST(MemoryLimit, AllocationFailureEndsOnlyTheAnalysis) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("pops.dat"), ManyIndividuals(20000, true));
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "1000000");
  std::string output;
  // F-beta needs a table of 20000 x 20000 doubles (3.2 GB) in 1 GB.
  const int status =
      RunWithAddressLimit({"-i", "pops.dat", "-fst", "beta", "-seed", "7"}, dir.path(), rlim_t{1} << 30, output);
  EXPECT_EQ(status, 255) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  EXPECT_NE(output.find("Can't allocate memory!"), std::string::npos);
  // The global F-statistics before it were written; the run log was closed normally.
  EXPECT_FALSE(qvltest::ReadFile(dir.file("pops.dat_QVLresult00/F-Statistic/GlobFst.xls")).empty());
  EXPECT_NE(qvltest::ReadFile(dir.file("pops.dat_QVLresult00/QVL.log")).find("Count Allels..."), std::string::npos);
}
// Two populations of 1500 individuals typed at 1500 loci: the data fit in
// 100 MB of address space, the working storage of the pairwise permutation
// tests (plain and with random discarding) and of the global one does not.
// Each test names itself and the reason, writes no p-values, and the run
// ends with 255 instead of success.
std::string ManyLoci(int individuals, int loci) {
  std::string text = "2";
  text.append(static_cast<std::size_t>(2 * loci + 1), '\t');
  text += "\n\t\t";
  for (int l = 0; l < loci; ++l) text += "\tL" + std::to_string(l) + "\tL" + std::to_string(l) + "b";
  text += "\n";
  for (int i = 0; i < 2 * individuals; ++i) {
    text += i < individuals ? "A\td\t1" : "B\td\t1";
    for (int c = 0; c < 2 * loci; ++c) text += "\t" + std::to_string(100 + 2 * ((i * 7 + c * 3 + c / 2) % 4));
    text += "\n";
  }
  return text;
}

TEST(MemoryLimit, PermutationTestsWithoutMemoryReportAndFail) {
  qvlrel::PrepareChildRuns();
  const std::string data = ManyLoci(1500, 1500);
  ScopedEnv limit("QVL_MEMORY_LIMIT_MB", "1000000");
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> messages;
    std::vector<std::string> absent;
  };
  const std::string pairwise = "The permutation test of the pairwise F-statistics";
  const std::string global = "The global permutation test";
  const std::string discarding = "The permutation test with random discarding of the pairwise F-statistics";
  const Case cases[] = {
      {{"pairwise", "global"}, {pairwise, global}, {"FST_WC84-pValue.xls", "GlobFst.xls"}},
      {{"pairwise", "RD=ON"}, {discarding}, {"FST_WC84-pValue.xls", "FST_WC84_MEAN.xls"}},
  };
  for (const Case& c : cases) {
    qvltest::TempDir dir;
    qvltest::WriteFile(dir.file("loci.dat"), data);
    std::vector<std::string> args = {"-i", "loci.dat", "-fst"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    args.insert(args.end(), {"n=1", "-seed", "7"});
    std::string output;
    const int status = RunWithAddressLimit(args, dir.path(), rlim_t{100} << 20, output);
    EXPECT_EQ(status, 255) << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
    for (const std::string& what : c.messages)
      EXPECT_NE(output.find("\n!! ERROR " + what + " could not finish: not enough memory ERROR !!\n"),
                std::string::npos)
          << what;
    // The observed pairwise values come before the test and are written.
    const std::string folder = dir.file("loci.dat_QVLresult00/F-Statistic/");
    EXPECT_FALSE(qvltest::ReadFile(folder + "FST_WC84.txt").empty());
    for (const std::string& name : c.absent) EXPECT_FALSE(qvltest::FileExists(folder + name)) << name;
  }
}

// Without QVL_MEMORY_LIMIT_MB the limit is half of the address space the
// process may use when that is smaller than half of the memory: under 1 GB
// it is 512 MB, and the 3.2 GB F-beta table of 20,000 populations is
// skipped with that limit before any allocation can fail.
TEST(MemoryLimit, AddressSpaceLimitSetsTheDefault) {
  qvlrel::PrepareChildRuns();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("pops.dat"), ManyIndividuals(20000, true));
  ScopedEnv unset("QVL_MEMORY_LIMIT_MB", nullptr);
  std::string output;
  const int status =
      RunWithAddressLimit({"-i", "pops.dat", "-fst", "beta", "-seed", "7"}, dir.path(), rlim_t{1} << 30, output);
  EXPECT_EQ(status, 255);
  EXPECT_NE(output.find("\n!! ERROR The F-beta table would need 3052 MB of memory, more than the limit of 512 MB: "
                        "skipped ERROR !!\n"),
            std::string::npos)
      << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  EXPECT_EQ(output.find("Can't allocate memory!"), std::string::npos);
}
#endif

}  // namespace

// The bootstrap of the population distances keeps what each locus adds to
// the pair tables as far as a part of the memory limit allows, and works out
// the other loci at each draw. A tight limit (one locus of eight held), no
// limit (every locus held) and the walk that also writes the per-locus
// tables (none held) give the same matrices.
TEST(MemoryLimit, PopulationBootstrapGivesTheSameMatricesWhateverIsHeld) {
  qvlrel::PrepareChildRuns();
  // 60 populations of two individuals at 8 loci; with all nine measures a
  // locus adds 2 x 10 x 1,770 doubles (283 kB), a quarter of 2 MB holds one.
  std::string text = "2\t\t";
  for (int l = 1; l <= 8; ++l) text += "\t.\t.";
  text += "\n\t\t";
  for (int l = 1; l <= 8; ++l) text += "\tL" + std::to_string(l) + "\tL" + std::to_string(l) + "b";
  text += "\n";
  for (int i = 0; i < 120; ++i) {
    text += "P" + std::to_string(i / 2) + "\td\t1";
    for (int l = 1; l <= 8; ++l) {
      if ((i + l) % 11 == 0) {
        text += "\t\t";
        continue;
      }
      text += "\t" + std::to_string(100 + 2 * ((i * l) % 5)) + "\t" + std::to_string(100 + 2 * ((i + 3 * l) % 7));
    }
    text += "\n";
  }
  const std::vector<const char*> prefixes = {"POSA", "FSS", "ADA", "KSC", "DMS", "ASD", "CAS", "DAN", "DSG"};
  auto matrices = [&](const char* limit, bool perLocus) {
    qvltest::TempDir dir;
    qvltest::WriteFile(dir.file("pops.dat"), text);
    ScopedEnv env("QVL_MEMORY_LIMIT_MB", limit);
    std::vector<std::string> args = {"-i",    "pops.dat", "-dist",    "population", "all",     "n=6", "bl=5",
                                     "-seed", "3",        "-threads", "3",          "-report", "off"};
    if (perLocus) args.insert(args.begin() + 7, "locus");
    const qvltest::RunResult run = qvltest::RunQvl(args, dir.path());
    EXPECT_EQ(run.status, 1) << run.output;
    std::string all;
    for (const char* p : prefixes)
      all += qvltest::ReadFile(dir.file(std::string("pops.dat_QVLresult00/Distance_data/") + p + "_Pop.txt"));
    return all;
  };
  const std::string walked = matrices(nullptr, true);
  EXPECT_NE(walked.find("P59"), std::string::npos);
  // (Compared as a whole; the matrices are too long to print.)
  EXPECT_TRUE(walked == matrices(nullptr, false)) << "every locus held";
  EXPECT_TRUE(walked == matrices("2", false)) << "one locus held";
}
