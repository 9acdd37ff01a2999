// Whole command-line runs of the qvl binary in a temporary folder: exit
// statuses, result folders, the run log and the console lines that matter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "numeric/workers.h"
#include "testsupport.h"

namespace {

using apptest::CheckStepLines;
using apptest::CopyFixture;
using apptest::ResultFolders;
using apptest::SmallLogHead;

// Splits a run log into its settings block (which ends with the block's
// final line feed) and the step lines after it.
void ExpectLog(const std::string& log, const std::string& settingsBlock) {
  // The size is tested first because substr throws when its start lies past the end. In this void
  // helper ASSERT leaves only ExpectLog, so the calling test goes on.
  ASSERT_GE(log.size(), settingsBlock.size()) << log;
  EXPECT_EQ(log.substr(0, settingsBlock.size()), settingsBlock);
  // CheckStepLines answers with an empty text for a well-formed remainder and otherwise with the
  // reason, which then appears in the failure message.
  EXPECT_EQ(CheckStepLines(log.substr(settingsBlock.size())), "") << log;
}

TEST(CommandLineRun, DefaultSettingsTwiceGiveFolders00And01) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  for (int run = 0; run < 2; ++run) {
    qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat"}, dir.path());
    // A completed analysis exits with 1, not 0; 0 belongs to help and version, and 255 to errors.
    EXPECT_EQ(r.status, 1) << r.output;
  }
  // Both runs share one folder, so the second has to take the next free number and leave the first
  // result alone. ResultFolders sorts its names, which makes the order comparable.
  EXPECT_EQ(ResultFolders(dir.path()), (std::vector<std::string>{"small.dat_QVLresult00", "small.dat_QVLresult01"}));
  const std::string block = SmallLogHead("small.dat") + "Allelic Richness : Minimal sample number per locus\n";
  for (const char* folder : {"small.dat_QVLresult00", "small.dat_QVLresult01"}) {
    const std::string log = qvltest::ReadFile(dir.file(std::string(folder) + "/QVL.log"));
    // CheckStepLines judges the order of the steps that are present and accepts a log without any,
    // so the counting step needs its own search afterwards.
    ExpectLog(log, block);
    // Allele counting always runs and logs its step.
    EXPECT_NE(log.find("\nCount Allels...\n"), std::string::npos) << log;
  }
}

// One command line and the settings it must log. The name becomes part of the test's name.
struct LogCase {
  const char* name;
  std::vector<std::string> args;  // after "-i small.dat"
  std::string block;              // settings block after the head
};

// The blocks come in a fixed order, whatever the order of the options: -rare stands last in the
// second case, yet its line comes first, with 1.5 printed as 1.500000. An n= word belongs to the
// option before it, so n=1000 after -fst sets the permutations while the bootstraps stay at 1.
// RD=ON gets its discarding line only where permutations are asked for: present with n=20, absent
// with 0.
const LogCase kLogCases[] = {
    {"DistancesAndPairwiseFst",
     {"-dist", "population", "POSA", "-fst", "pairwise", "n=1000"},
     "Allelic Richness : Minimal sample number per locus\n"
     "Distanz settings:\n"
     "Dps, Proportion of shared allels\n"
     "Distances are taken as 1-P [if possible]\n"
     "\n"
     "Number of bootstraps\t: 1\n"
     "\n"
     "F-Statistics settings:\n"
     "Heterozygosity is Hobserved\n"
     "Resampling Genotypes\n"
     "Loci are linked together\n"
     "Randomisationmode: Permutation\n"
     "\n"
     "Number of permutations\t: 1000\n"
     "\n"},
    {"DistancesLnWithBootstraps",
     {"-dist:p", "dms", "CAS", "calc=ln", "n=3", "-rare", "1.5"},
     "Allelic Richness : 1.500000\n"
     "Distanz settings:\n"
     "Dmu, Delta mu squared\n"
     "Dc , Chord distance (Cavalli-Sforza and Edwards (1967))\n"
     "Da , Nei's-distance (1983)\n"
     "Distances are taken as -ln(P) [if possible]\n"
     "\n"
     "Number of bootstraps\t: 3\n"
     "\n"},
    {"FstBetaGlobalOnlyWithoutPermutations",
     {"-fst", "beta", "HW", "RD=ON", "locus"},
     "Allelic Richness : Minimal sample number per locus\n"
     "F-Statistics settings:\n"
     "Heterozygosity is Hobserved\n"
     "Resampling Alleles\n"
     "Loci are unlinked\n"
     "Randomisationmode: Permutation\n"
     "All Fst's per loci and population pairs\n"
     "\n"
     "Number of permutations\t: 0\n"
     "\n"},
    {"FstRandomDiscardWithPermutations",
     {"-fst", "p", "RD=ON", "n=20"},
     "Allelic Richness : Minimal sample number per locus\n"
     "F-Statistics settings:\n"
     "Heterozygosity is Hobserved\n"
     "Resampling Genotypes\n"
     "Loci are linked together\n"
     "Randomisationmode: Permutation\n"
     "Make Randomdiscarding before permutation\n"
     "95% Confidenzinterval of test-statistic\n"
     "\n"
     "Number of permutations\t: 20\n"
     "\n"},
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside LogCase.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class CommandLineLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(CommandLineLog, SettingsBlock) {
  const LogCase& c = GetParam();
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  // The fixed seed keeps randomised cases repeatable. It adds no line to the settings block, so
  // the expected blocks don't mention it.
  std::vector<std::string> args = {"-i", "small.dat", "-seed", "7"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  // Each case has a fresh folder, so its result is number 00.
  ExpectLog(qvltest::ReadFile(dir.file("small.dat_QVLresult00/QVL.log")), SmallLogHead("small.dat") + c.block);
}

// The case name replaces the numeric suffix of the test name. GoogleTest therefore needs these
// names to be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineLog, ::testing::ValuesIn(kLogCases),
                         [](const ::testing::TestParamInfo<LogCase>& info) { return info.param.name; });

// A command line that ends before any analysis. That need not be an error: the version request is
// among them, with status 0.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string output;  // the whole console output
};

// The refused option is echoed together with its words, as in "-x y !". The text for the missing
// file ends with the system's own wording for a file that doesn't exist.
const FailureCase kFailureCases[] = {
    {"UnknownOption", {"-i", "small.dat", "-x"}, 255, "\nSetting is incorrect!\nPlease check command:-x !"},
    {"UnknownLastOptionWithWords",
     {"-x", "y", "-i", "small.dat"},
     255,
     "\nSetting is incorrect!\nPlease check command:-x y !"},
    {"FileOptionWithBlankOnly", {"-i", ""}, 255, "No Filename!\n\nSetting is incorrect!\nPlease check command:-i  !"},
    {"NoFileName", {"-fst", "pairwise"}, 255, "\nNo filename specified!"},
    {"FileMissing",
     {"-i", "missing.dat"},
     255,
     "\nWrong Filename or Path!\nCan't open \"missing.dat\": No such file or directory\n"},
    {"Version", {"--version"}, 0, "Quorvel 4.05\n"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CommandLineFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CommandLineFailure, StatusOutputAndNoResultFolder) {
  const FailureCase& c = GetParam();
  qvltest::TempDir dir;
  // The data file is there for every case, so a missing result folder comes from the command line
  // and not from a lack of data.
  CopyFixture("small.dat", dir.path(), "small.dat");
  qvltest::RunResult r = qvltest::RunQvl(c.args, dir.path());
  EXPECT_EQ(r.status, c.status);
  // The comparison is exact: one more line feed or message on the console fails the case.
  EXPECT_EQ(r.output, c.output);
  EXPECT_TRUE(ResultFolders(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(CommandLineRun, HelpListsOptionsAndExitsZero) {
  qvltest::TempDir dir;
  // The folder stays empty, since help has to work without a data file.
  for (const char* option : {"-h", "-help", "--help"}) {
    qvltest::RunResult r = qvltest::RunQvl({option}, dir.path());
    EXPECT_EQ(r.status, 0) << option;
    // The words are searched one by one, so the help text may be reordered or reworded around
    // them.
    for (const char* word : {"-i FILE", "-fst", "-dist", "-format", "-hetrange", "-rare", "-fim", "-seed", "-threads",
                             "-quiet", "genepop-sizes", "distances alike"})
      EXPECT_NE(r.output.find(word), std::string::npos) << option << " " << word;
  }
}

// A data file the check rejects is never analysed: no result folder, exit 255.
TEST(CommandLineRun, RejectedDataFileIsNotAnalysed) {
  qvltest::TempDir dir;
  CopyFixture("badformat.dat", dir.path(), "bad.dat");
  qvltest::RunResult r = qvltest::RunQvl({"-i", "bad.dat"}, dir.path());
  EXPECT_EQ(r.status, 255) << r.output;
  EXPECT_NE(r.output.find("nothing is analysed"), std::string::npos) << r.output;
  EXPECT_TRUE(ResultFolders(dir.path()).empty());
}

TEST(CommandLineRun, FileNameOfTwoArgumentsAndSubFolder) {
  qvltest::TempDir dir;
  // The folder must exist before a fixture is copied into it, hence ASSERT.
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
  CopyFixture("small.dat", dir.path(), "my data.dat");
  CopyFixture("small.dat", dir.file("sub"), "small.dat");
  // The words after -i are joined with a blank, so "my" and "data.dat" name the file "my
  // data.dat".
  qvltest::RunResult r = qvltest::RunQvl({"-i", "my", "data.dat"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  // The second spelling attaches the name to the option with a colon.
  r = qvltest::RunQvl({"-i:sub/small.dat"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  // ResultFolders doesn't descend into subfolders. The two exact lists together show that results
  // are placed beside the data file and not in the folder the program was started from.
  EXPECT_EQ(ResultFolders(dir.path()), std::vector<std::string>{"my data.dat_QVLresult00"});
  EXPECT_EQ(ResultFolders(dir.file("sub")), std::vector<std::string>{"small.dat_QVLresult00"});
  ExpectLog(qvltest::ReadFile(dir.file("my data.dat_QVLresult00/QVL.log")),
            SmallLogHead("my data.dat") + "Allelic Richness : Minimal sample number per locus\n");
  // The log keeps the name as it was typed, with "sub/", while the result folder is named after
  // the last part of the path only.
  ExpectLog(qvltest::ReadFile(dir.file("sub/small.dat_QVLresult00/QVL.log")),
            SmallLogHead("sub/small.dat") + "Allelic Richness : Minimal sample number per locus\n");
}

// The run goes on without the IM file, and the command line ends with the error status.
TEST(CommandLineRun, MissingIMFileIsReportedAndEndsWithError) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-fim", "nope.txt"}, dir.path());
  EXPECT_EQ(r.status, 255) << r.output;
  EXPECT_NE(r.output.find("\nCan't open 'nope.txt' as IM-Format-Helper-File!\n"), std::string::npos) << r.output;
  // The folder tells this error from a refused command line or data file, which also exit with 255
  // but leave none.
  EXPECT_EQ(ResultFolders(dir.path()), std::vector<std::string>{"small.dat_QVLresult00"});
}

// The IM file is named relative to the starting folder, like the data file.
TEST(CommandLineRun, IMFileIsOpenedBesideTheDataFile) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  CopyFixture("small_im.txt", dir.path(), "im.txt");
  qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-fim:im.txt", "-format", "im"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  // The searched words are part of the message for an IM file that can't be opened, so their
  // absence shows that im.txt was found.
  EXPECT_EQ(r.output.find("IM-Format-Helper-File"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// -seed N fixes the seed of the randomised analyses: the same seed gives the
// same permutation p-values, another seed other ones.
TEST(CommandLineRun, SeedMakesPermutationsRepeatable) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  // The three runs fill folders 00, 01 and 02 in this order: 00 and 01 share seed 11, and 02 has
  // seed 12.
  for (const char* seed : {"11", "11", "12"}) {
    qvltest::RunResult r = qvltest::RunQvl({"-i", "cats.dat", "-seed", seed, "-fst", "pairwise", "n=100"}, dir.path());
    ASSERT_EQ(r.status, 1) << r.output;
  }
  const std::string file = "/F-Statistic/FST_WC84-pValue.xls";
  const std::string first = qvltest::ReadFile(dir.file("cats.dat_QVLresult00" + file));
  // Two empty texts would compare equal, so the first file must have content before the comparison
  // means anything.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(qvltest::ReadFile(dir.file("cats.dat_QVLresult01" + file)), first);
  EXPECT_NE(qvltest::ReadFile(dir.file("cats.dat_QVLresult02" + file)), first);
}

}  // namespace

namespace {

// Every file below `folder` (relative name -> content).
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  // Names are relative to the folder, so the same file has the same key in result folders 00 and
  // 03. Subfolders show up only through the files in them.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = qvltest::ReadFile(entry.path().string());
  return files;
}

// -threads N changes nothing but the log's thread count line: whole result
// folders of runs with every resampling analysis on 1, 2, 7 and 16 threads
// are byte-identical, and a run without the option names every available
// core.
struct ThreadCase {
  const char* name;
  const char* data;  // a bundled data set, or a fixture under tests/data
  std::vector<const char*> words;
};

// Every row asks for -fst pairwise with permutations, because the test insists on the p-value file
// in each result folder.
const ThreadCase kThreadCases[] = {
    {"PermutationsAndPopulationBootstrap",
     "nancycats.dat",
     {"-fst", "pairwise", "global", "locus", "n=150", "-dist", "population", "posa", "fss", "ada", "ksc", "dms", "asd",
      "cas", "dan", "dsg", "n=4"}},
    {"HeterogeneityBetaIndividualsAndRange",
     "nancycats.dat",
     {"-fst", "pairwise", "global", "beta", "het", "n=40", "-dist", "individual", "all", "n=3", "-hetrange", "linked",
      "n=30"}},
    {"AllelesResampledNexusAndIndividualRange",
     "nancycats.dat",
     {"-fst", "pairwise", "HW", "n=40", "-dist", "individual", "posa", "dsg", "nexus", "-hetrange", "individual",
      "n=25"}},
    {"RandomDiscardingWithHaploidMarks",
     "fstat/a/mixed.dat",
     {"-fst", "pairwise", "global", "RD=ON", "het", "n=60", "-hetrange", "RD=ON", "n=40"}},
};

void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class ThreadCount : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadCount, LeavesTheResultsAlone) {
  const ThreadCase& c = GetParam();
  qvltest::TempDir dir;
  const std::string data = c.data;
  // A slash in the name decides the source: "nancycats.dat" is a bundled set, "fstat/a/mixed.dat"
  // a fixture. Both are stored as cats.dat, so the result folders have the same names in all
  // cases.
  qvltest::WriteFile(
      dir.file("cats.dat"),
      qvltest::ReadFile(data.find('/') == std::string::npos ? qvltest::ExamplePath(data) : qvltest::DataPath(data)));
  const std::vector<const char*> counts = {"1", "2", "7", "16"};
  for (const char* n : counts) {
    std::vector<std::string> args = {"-i", "cats.dat", "-seed", "5"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    args.push_back("-threads");
    args.push_back(n);
    qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
    // The loop below pairs counts[i] with result folder i. A refused run leaves no folder and
    // would shift that pairing, so the test stops here.
    ASSERT_EQ(r.status, 1) << r.output;
  }
  std::map<std::string, std::string> first;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    char name[64];
    // The precision pads with a zero: 0 gives "00" and 3 gives "03".
    std::snprintf(name, sizeof name, "cats.dat_QVLresult%.2d", static_cast<int>(i));
    std::map<std::string, std::string> files = FolderContents(dir.file(name));
    ASSERT_TRUE(files.count("QVL.log")) << name;
    // This is a reference into the map, so the shortened log assigned below is what gets compared
    // and what is kept in `first`.
    std::string& log = files["QVL.log"];
    const std::string line = std::string("\nThreads: ") + counts[i] + "\nRun completed\n";
    ASSERT_GE(log.size(), line.size()) << name;
    // The thread count is checked before the run record is cut out, because it is the record's
    // last line.
    EXPECT_EQ(log.substr(log.size() - line.size()), line) << name;
    // The record names the command line, which differs in its -threads word.
    log = qvltest::WithoutRunRecord(log);
    ASSERT_TRUE(files.count("F-Statistic/FST_WC84-pValue.xls")) << name;
    if (i == 0)
      first = files;
    else {
      // The sizes come first, since looking up a missing name in the next line adds an empty entry
      // to `files`. Equal sizes and a match for each name of `first` make the folders the same.
      EXPECT_EQ(files.size(), first.size()) << name;
      // Comparing inside EXPECT_TRUE keeps whole file contents out of the failure message; the
      // file name is enough.
      for (const auto& f : first) EXPECT_TRUE(files[f.first] == f.second) << name << "/" << f.first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ThreadCount, ::testing::ValuesIn(kThreadCases),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) { return info.param.name; });

TEST(CommandLineRun, WithoutThreadCountEveryCoreIsUsed) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  qvltest::RunResult r = qvltest::RunQvl({"-i", "cats.dat", "-fst", "pairwise", "n=0"}, dir.path());
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string log = qvltest::ReadFile(dir.file("cats.dat_QVLresult00/QVL.log"));
  // The expected number is asked for in the test process, which runs on the same machine as the
  // program, so nothing depends on a particular core count.
  const std::string every = "\nThreads: " + std::to_string(qvl::AvailableCores()) + "\nRun completed\n";
  ASSERT_GE(log.size(), every.size());
  EXPECT_EQ(log.substr(log.size() - every.size()), every);
}

// Likely mistakes in the data file go to standard error and, all of them,
// to Warnings.txt in the result folder; the run completes. A clean file
// gets no Warnings.txt.
TEST(CommandLineRun, DataWarningsGoToWarningsTxt) {
  qvltest::TempDir dir;
  std::string text = "1\t\t\t\n\t\t\tL\n";
  for (int i = 0; i < 30; ++i) text += std::string(i % 2 ? "A" : "B") + "\td\t1\t12" + std::to_string(i % 10) + "\n";
  qvltest::WriteFile(dir.file("split.dat"), text);
  qvltest::RunResult r = qvltest::RunQvl({"-i", "split.dat"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(r.output.find("split into"), std::string::npos) << "warnings belong on standard error";
  const std::string warnings = qvltest::ReadFile(dir.file("split.dat_QVLresult00/Warnings.txt"));
  EXPECT_EQ(warnings,
            "Possible mistakes in data file split.dat (the file was read as it stands):\n"
            "line 5: population \"B\" is split into 15 runs of lines (lines 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, "
            "25, 27, 29 and 31); each run is read as a population of its own\n"
            "line 6: population \"A\" is split into 15 runs of lines (lines 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, "
            "26, 28, 30 and 32); each run is read as a population of its own\n");

  // Numbering goes by data file name, so this run gets its own 00 beside the result of split.dat.
  CopyFixture("small.dat", dir.path(), "small.dat");
  r = qvltest::RunQvl({"-i", "small.dat"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  struct stat st;
  // stat returns nonzero when the file isn't there. The status check above shows that the run did
  // complete.
  EXPECT_NE(stat(dir.file("small.dat_QVLresult00/Warnings.txt").c_str(), &st), 0);
}

}  // namespace
