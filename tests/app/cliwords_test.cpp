// Words read by the "any word beginning with ..." rules warn when they are
// no prefix of the word they stand for, an unknown option names the
// nearest one, and -quiet leaves the result folder as it is while its
// standard output holds none of the progress marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/cczqvl.h"
#include "e2e_support.h"
#include "testsupport.h"

namespace {

struct InitialCase {
  const char* option;   // the option with its word
  const char* same;     // the option with the full word: the same settings
  const char* warning;  // the line on standard error, "" for none
};

// Each full word appears with real prefixes, which stay silent, and with misspellings, which warn.
// "pair" begins "pairwise", while "pairwize" departs from it at the seventh letter. After
// -hetrange, "individual" is recognised by three letters, the other words by one.
const InitialCase kInitialCases[] = {
    {"-fst p", "-fst pairwise", ""},
    {"-fst pair", "-fst pairwise", ""},
    {"-fst pairwise", "-fst pairwise", ""},
    {"-fst pxyz", "-fst pairwise", "-fst: \"pxyz\" read as \"pairwise\" (by its first letter)"},
    {"-fst pairwize", "-fst pairwise", "-fst: \"pairwize\" read as \"pairwise\" (by its first letter)"},
    {"-fst g", "-fst global", ""},
    {"-fst glob", "-fst global", ""},
    {"-fst globul", "-fst global", "-fst: \"globul\" read as \"global\" (by its first letter)"},
    {"-dist p POSA", "-dist population POSA", ""},
    {"-dist pop POSA", "-dist population POSA", ""},
    {"-dist pxyz POSA", "-dist population POSA", "-dist: \"pxyz\" read as \"population\" (by its first letter)"},
    {"-dist i POSA", "-dist individual POSA", ""},
    {"-dist indiv POSA", "-dist individual POSA", ""},
    {"-dist inviduals POSA", "-dist individual POSA",
     "-dist: \"inviduals\" read as \"individual\" (by its first letter)"},
    {"-dist l", "-dist locus", ""},
    {"-dist loc", "-dist locus", ""},
    {"-dist lokus", "-dist locus", "-dist: \"lokus\" read as \"locus\" (by its first letter)"},
    {"-hetrange l", "-hetrange linked", ""},
    {"-hetrange link", "-hetrange linked", ""},
    {"-hetrange lnked", "-hetrange linked", "-hetrange: \"lnked\" read as \"linked\" (by its first letter)"},
    {"-hetrange ind", "-hetrange individual", ""},
    {"-hetrange indiv", "-hetrange individual", ""},
    {"-hetrange indivdual", "-hetrange individual",
     "-hetrange: \"indivdual\" read as \"individual\" (by its first 3 letters)"},
};

// GoogleTest finds this overload through the type's namespace and shows the option in failure
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const InitialCase& c, std::ostream* os) { *os << c.option; }

class InitialWords : public ::testing::TestWithParam<InitialCase> {};

// Parses the short or misspelt form and the full word with two separate objects, then compares all
// their flags. A warning must not change what is set.
TEST_P(InitialWords, WarnOnlyWhenNoPrefixOfTheFullWord) {
  const InitialCase& c = GetParam();
  CCommandZeileQVL line;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // 1 means that the option was accepted; a word that cannot be read gives -1.
  EXPECT_EQ(line.AnalyseCommando(c.option), 1);
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string warning = c.warning;
  // The whole of standard error is compared, so a second message or a repeated warning fails too.
  EXPECT_EQ(err, warning.empty() ? "" : warning + "\n");
  // The same text is kept in the object, without the line break.
  EXPECT_EQ(line.OptionWarnings(), warning.empty() ? std::vector<std::string>() : std::vector<std::string>{warning});
  // The word is still read as the full word.
  CCommandZeileQVL full;
  EXPECT_EQ(full.AnalyseCommando(c.same), 1);
  EXPECT_EQ(line.Switches(), full.Switches());
  EXPECT_EQ(line.FstFlags(), full.FstFlags());
  EXPECT_EQ(line.PopDistFlags(), full.PopDistFlags());
  EXPECT_EQ(line.HetRangeFlags(), full.HetRangeFlags());
}

// The cases are numbered, as the options hold spaces and dashes that a test name may not contain.
INSTANTIATE_TEST_SUITE_P(Cases, InitialWords, ::testing::ValuesIn(kInitialCases));

// The warning also lands in Warnings.txt of the result folder.
TEST(InitialWords, WarningInWarningsFile) {
  qvltest::TempDir dir;
  apptest::CopyFixture("small.dat", dir.path(), "small.dat");
  // The file is named relative to the working folder, so the results land in the temporary folder
  // as well.
  qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-fst", "pairwize", "n=0", "-seed", "1"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  // An exact match: this data file adds no warnings of its own, so the heading for the command
  // line comes first.
  EXPECT_EQ(qvltest::ReadFile(dir.file("small.dat_QVLresult00/Warnings.txt")),
            "Words of the command line that may be mistakes (read as shown):\n"
            "-fst: \"pairwize\" read as \"pairwise\" (by its first letter)\n");
}

// After the data file's own warnings (a population that comes back).
TEST(InitialWords, WarningAfterTheDataFileWarnings) {
  qvltest::TempDir dir;
  // Works on a copy, since the result folder is looked for beside it in the temporary folder.
  qvltest::WriteFile(dir.file("runs.dat"), qvltest::ReadFile(qvltest::DataPath("input/runs.dat")));
  qvltest::RunResult r = qvltest::RunQvl({"-i", "runs.dat", "-dist", "lokus", "-seed", "1"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  const std::string warnings = qvltest::ReadFile(dir.file("runs.dat_QVLresult00/Warnings.txt"));
  // rfind with start position 0 can match only at the very beginning, so this tests for a prefix.
  EXPECT_EQ(warnings.rfind("Possible mistakes in data file runs.dat (the file was read as it stands):\n", 0), 0u)
      << warnings;
  // The line break in front belongs to the expected text, so the second heading has to begin on a
  // new line.
  const std::string settings =
      "\nWords of the command line that may be mistakes (read as shown):\n"
      "-dist: \"lokus\" read as \"locus\" (by its first letter)\n";
  // A shorter text would make the unsigned subtraction below wrap around and substr throw, so the
  // test stops here.
  ASSERT_GE(warnings.size(), settings.size());
  EXPECT_EQ(warnings.substr(warnings.size() - settings.size()), settings) << warnings;
}

struct UnknownCase {
  const char* option;
  const char* nearest;
};

class UnknownOption : public ::testing::TestWithParam<UnknownCase> {};

// The data file does not exist, yet the output must be about the option alone. Comparing both
// streams in full shows that no other error joins in.
TEST_P(UnknownOption, SpecifiedLinesThenTheNearestOption) {
  const UnknownCase& c = GetParam();
  std::vector<std::string> args = {"qvl", "-i", "missing.dat", c.option, "pairwise"};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which therefore must stay alive and unchanged
  // until Analyse returns.
  for (std::string& a : args) argv.push_back(a.data());
  CCommandZeileQVL line;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
  // The message repeats the option together with the word that follows it, on standard output; the
  // hint goes to standard error.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            std::string("\nSetting is incorrect!\nPlease check command:") + c.option + " pairwise !");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("\ndid you mean ") + c.nearest + "?\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnknownOption,
                         ::testing::Values(UnknownCase{"-fts", "-fst"}, UnknownCase{"-dits", "-dist"},
                                           UnknownCase{"-fromat", "-format"}, UnknownCase{"-hetrnge", "-hetrange"},
                                           UnknownCase{"-quite", "-quiet"}, UnknownCase{"-thread", "-threads"},
                                           UnknownCase{"--verison", "--version"}, UnknownCase{"-sed", "-seed"}),
                         [](const ::testing::TestParamInfo<UnknownCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in such
                           // names, so the dashes are dropped: "--verison" becomes "verison".
                           std::string name;
                           for (const char* c = info.param.option; *c != '\0'; ++c)
                             if (*c != '-') name += *c;
                           return name;
                         });

// A file or bad word error has no hint: only an unknown option gets one.
TEST(UnknownOption, NoHintForOtherErrors) {
  // -fst is a known option, and "foo" begins like neither "pairwise" nor "global", so the word is
  // refused and not read by its first letter.
  std::vector<std::string> args = {"qvl", "-i", "missing.dat", "-fst", "foo"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  CCommandZeileQVL line;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Every file under `root` by its relative path.
std::map<std::string, std::string> FolderFiles(const std::string& root) {
  // Relative paths as keys make the results of two runs comparable although their temporary
  // folders differ. Folders themselves are not listed, so an empty one goes unnoticed.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), root).string()] = qvltest::ReadFile(entry.path().string());
  return files;
}

// The run log without its "Command line:" line, which names -quiet.
std::string WithoutCommandLine(const std::string& log) {
  // The line's own break stays: "a\nCommand line: x\nb" becomes "a\n\nb". A log without the line
  // is returned unchanged. The line must end in a break, because the second substr starts there.
  const std::size_t at = log.find("Command line: ");
  if (at == std::string::npos) return log;
  return log.substr(0, at) + log.substr(log.find('\n', at));
}

TEST(Quiet, SameResultFolderWithoutMarks) {
  // A fixed seed is needed here, since several of these analyses draw random numbers and both runs
  // must give the same files.
  const std::vector<std::string> analyses = {"-dist",   "population", "POSA",   "n=3",  "-dist",     "individual",
                                             "-fst",    "pairwise",   "global", "n=20", "-hetrange", "n=4",
                                             "-format", "all",        "-seed",  "5"};
  // Index 0 holds the run with the marks, index 1 the one with -quiet.
  std::map<std::string, std::string> folders[2];
  std::string outputs[2];
  for (int quiet = 0; quiet < 2; ++quiet) {
    // Declared inside the loop, so each run starts in an empty folder; the files are read into
    // memory before it goes out of scope.
    qvltest::TempDir dir;
    apptest::CopyFixture("small.dat", dir.path(), "small.dat");
    std::vector<std::string> args = {"-i", "small.dat"};
    if (quiet) args.push_back("-quiet");
    args.insert(args.end(), analyses.begin(), analyses.end());
    qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
    EXPECT_EQ(r.status, 1) << r.output;
    outputs[quiet] = r.output;
    folders[quiet] = FolderFiles(dir.file("small.dat_QVLresult00"));
    folders[quiet]["QVL.log"] = WithoutCommandLine(folders[quiet]["QVL.log"]);
  }
  ASSERT_FALSE(folders[0].empty());
  // Equal counts together with the loop below mean equal sets of names. The count has to be taken
  // first, because folders[1][name] inserts an entry for a name that is not there.
  EXPECT_EQ(folders[1].size(), folders[0].size());
  // EXPECT_TRUE on the comparison makes a failure print the file name and not the two contents.
  for (const auto& [name, content] : folders[0]) EXPECT_TRUE(folders[1][name] == content) << name;

  // The marks are there without -quiet and gone with it.
  const std::vector<std::string> marks = {"Calc Replica:", "0 ?1 ?", "?", "\n...\n", "**", "&&", "$$", "PP", "3#", "!!",
                                          "Total "};
  // Each mark must first be seen in the normal run; otherwise its absence from the quiet one would
  // prove nothing. As "?" is among them, the quiet output may hold no question mark at all.
  for (const std::string& mark : marks) EXPECT_NE(outputs[0].find(mark), std::string::npos) << mark;
  for (const std::string& mark : marks) EXPECT_EQ(outputs[1].find(mark), std::string::npos) << mark;
  // The steps and the end summary stay.
  for (const char* kept : {"Count Allels", "Calculate Population Distance", "Calculate FST Distance",
                           "Calculate random heterozygosity range", "Results: ", "Run completed"})
    EXPECT_NE(outputs[1].find(kept), std::string::npos) << kept;
  // The end summary after its first line, which names the folder.
  const std::size_t summary = outputs[0].find("\nResults: ");
  ASSERT_NE(summary, std::string::npos);
  // The search starts behind the line break that was matched with "Results: ", so it finds the end
  // of that line and not its beginning.
  const std::string tail = outputs[0].substr(outputs[0].find('\n', summary + 1));
  ASSERT_GE(outputs[1].size(), tail.size());
  // The quiet output has to end in exactly this text, so nothing may follow the summary either.
  EXPECT_EQ(outputs[1].substr(outputs[1].size() - tail.size()), tail);
}

TEST(Quiet, TakesNoWords) {
  CCommandZeileQVL line;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(line.AnalyseCommando("-quiet"), 1);
  EXPECT_TRUE(line.Settings().Quiet);
  CCommandZeileQVL other;
  // A word after -quiet is refused, not ignored, and the message on standard output quotes it.
  EXPECT_EQ(other.AnalyseCommando("-quiet yes"), -1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("\"yes\""), std::string::npos);
}

}  // namespace
