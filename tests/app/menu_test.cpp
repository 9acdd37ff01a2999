// The interactive menu, driven through standard input of the qvl binary:
// pages byte for byte, prompts, runs and re-runs, the end of input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "testsupport.h"

namespace {

using apptest::CopyFixture;
using apptest::ResultFolders;
using apptest::SmallLogHead;

// Printed once, before the first page. Tests that compare the whole output start with it, while
// tests that go through LastPage don't depend on it.
const std::string kIntro =
    "QVL can now also handle command line arguments!\n"
    "If you are interested in this function\n"
    "please read the documentation!\n"
    "\nWelcome to Quorvel 4.05 !\n";
// The rule of 58 underscores that opens each page below. LastPage searches for it, so text printed
// between pages must not contain the same line. The page constants are built at start-up in order
// of definition, so this one and kFooter have to stay above them.
const std::string kTop = "\n" + std::string(58, '_') + "\n";
// Ends without a line feed: the program waits on this line, and whatever comes next (a prompt, a
// message, the next page) brings its own leading line feed.
const std::string kFooter = "\n     (!) ... Run\n     (q) ... Quit\nPlease enter command:";
// Its leading line feed belongs to the halt message, not to the page before it. LastPage cuts both
// off together.
const std::string kHalted = "\nProgram halted";

// The main page before a file is named or a setting changed. The adjacent literals are joined
// first and only then added to kTop and kFooter.
const std::string kMainDefault = kTop +
                                 "     (i) ... Inputfile:none (QVL will use testdata.dat)\n"
                                 "\n"
                                 "     (d) ... Distance settings  \n"
                                 "     (c) ... Data conversion settings  \n"
                                 "     (a) ... Number of ind's for allelic richness:\n"
                                 "                                    : Minimal sample number per locus\n"
                                 "     (r) ... Heterozygosity range settings\n" +
                                 kFooter;

// Reached with r from the main page. The 1000 permutations are the same default that the option
// tests expect for hetRangeReplicas.
const std::string kHetRangeDefault = kTop +
                                     "     (c) ... Calculate Heterozygosityrange: OFF\n"
                                     "\n"
                                     "     (n) ... Number of permutations       : 1000\n"
                                     "     (r) ... Randomdiscard inbred data    : OFF\n"
                                     "             I recommend to use this only with individual sampling!\n"
                                     "     (0) ... correct Min(=0) and Max(=1) Heterozygosity\n"
                                     "             with by min/max value        : ON\n"
                                     "\n"
                                     "     (l) ... Loci are linked              : OFF\n"
                                     "     (s) ... Sample individuals  instead of chromosomes:OFF\n"
                                     "\n"
                                     "\n"
                                     "     (m) ... back to main menu\n" +
                                     kFooter;

// Reached with c from the main page. Migrate and Arlequin start switched on here, while the
// defaults of the option tests hold no format switch, so the two sets of defaults can't be shared.
const std::string kConversionDefault = kTop +
                                       " Setings for data conversion:\n"
                                       "\n"
                                       "     (1) ... Make msvar (Beaumont)     : OFF\n"
                                       "     (2) ... Make Migrate/LAMARC       : ON\n"
                                       "     (3) ... Make Arlequin format      : ON\n"
                                       "     (4) ... Make IM-format            : OFF\n"
                                       "     (f) ... Locus information for IM  : No\n"
                                       "     (r) ... Reduce to stepsize        : OFF\n"
                                       "\n"
                                       "     (m) ... back to main menu\n" +
                                       kFooter;

// Reached with d from the main page. It leads on to the distances (p) and the F-statistics (s),
// which is why key sequences for those pages begin with dp or ds.
const std::string kDistanceMenuDefault = kTop +
                                         "     (+) ... all distances on\n"
                                         "     (-) ... all distances off\n"
                                         "\n"
                                         "     (p) ... Distances                      POP_OFF IND_OFF\n"
                                         "     (s) ... Fst,Fit,Fis                    OFF\n"
                                         "     (m) ... back to main menu\n" +
                                         kFooter;

// Reached with d and then s. Some rows are missing while their setting is off: the replica rows
// (l) and (a) show up once 7 has switched heterogeneity on.
const std::string kFstDefault = kTop +
                                "     (c) ... Fst/Fis/Fit distances calc: OFF\n"
                                "     (g) Fst calculated global         : ON\n"
                                "     (g) Fst calculated pairwise       : OFF\n"
                                "     (h) Betai/ij calculation          : ON\n"
                                "\n"
                                "     (1) Calculation based on          : Hobs\n"
                                "     (4) Assume Hardy-Weinberg         : No\n"
                                "     (7) Heterogeneity among loci      : No\n"
                                "\n"
                                "     (n) ... Number of permutations    : 10000\n"
                                "\n"
                                "     (b) ... back to distance menu\n"
                                "     (m) ... back to main menu\n" +
                                kFooter;

// Starts qvl without arguments, which brings up the menu, with `input` as its whole standard
// input. File names typed in the input are relative to `cwd`, and the result folders of files
// lying there appear there too.
qvltest::RunResult RunMenu(const std::string& input, const std::string& cwd) { return qvltest::RunQvl({}, cwd, input); }

// The last page printed before the menu ended (without the halt line).
std::string LastPage(std::string output) {
  // The size check comes first because a shorter output would make the subtraction wrap around.
  // Output that does not end in the halt line is left as it is.
  if (output.size() >= kHalted.size() && output.compare(output.size() - kHalted.size(), kHalted.size(), kHalted) == 0)
    output.resize(output.size() - kHalted.size());
  // Searching from the back skips the pages printed on the way, so a value that showed only on an
  // earlier page can't satisfy a test.
  const std::size_t top = output.rfind(kTop);
  // Without this case substr would throw on npos. The empty string makes the caller's search fail
  // and the test report it normally.
  return top == std::string::npos ? std::string() : output.substr(top);
}

// Three ways to end: the bare key, the capital letter with a line feed, and no input at all. The
// end of input counts as a normal quit with status 0, so a script whose input runs out does not
// hang or fail.
TEST(Menu, QuitAndEndOfInputShowTheMainPage) {
  qvltest::TempDir dir;
  for (const char* input : {"q", "Q\n", ""}) {
    qvltest::RunResult r = RunMenu(input, dir.path());
    EXPECT_EQ(r.status, 0) << input;
    // Exact equality also shows that the main page is printed only once: neither q nor the end of
    // input draws another page before the halt line.
    EXPECT_EQ(r.output, kIntro + kMainDefault + kHalted) << input;
  }
}

// Walks r, m, c, m, d, s and quits straight from the F-statistics page, without going back to the
// main page first.
TEST(Menu, SettingsPagesByteForByte) {
  qvltest::TempDir dir;
  // The line feeds between the keys must have no effect. If one counted as a key, an extra page or
  // an "Unknown command!" would break the comparison below.
  qvltest::RunResult r = RunMenu("r\nmc\nmd\ns\nq\n", dir.path());
  EXPECT_EQ(r.status, 0);
  // Seven pages for six keys: the main page at the start, then one page after each key up to s.
  // The final q adds only the halt line.
  EXPECT_EQ(r.output, kIntro + kMainDefault + kHetRangeDefault + kMainDefault + kConversionDefault + kMainDefault +
                          kDistanceMenuDefault + kFstDefault + kHalted);
}

// Covers the rows that the default page hides. Global Fst is on and pairwise off at the start, and
// g has to lead to both being on.
TEST(Menu, FstPageWithPairwiseAndHeterogeneity) {
  qvltest::TempDir dir;
  // d s: F-statistics page; g: global and pairwise; 7: heterogeneity;
  // 1 1: Hexp then AUTO; 4: assume Hardy-Weinberg; c: on.
  qvltest::RunResult r = RunMenu("dsg7114cq", dir.path());
  // Against kFstDefault the page gains the rows (6), (l), (a) and (r). The -1 loci and 1000
  // replicas are the defaults that the option tests also expect from ReplicaLoci and ReplicaCount.
  EXPECT_EQ(LastPage(r.output), kTop +
                                    "     (c) ... Fst/Fis/Fit distances calc: ON\n"
                                    "     (g) Fst calculated global         : ON\n"
                                    "     (g) Fst calculated pairwise       : ON\n"
                                    "     (h) Betai/ij calculation          : ON\n"
                                    "\n"
                                    "     (1) Calculation based on          : Hexp only for inbred Pop.\n"
                                    "     (4) Assume Hardy-Weinberg         : Yes\n"
                                    "\n"
                                    "     (6) Fst per locus and pair        : no\n"
                                    "     (7) Heterogeneity among loci      : Bootstrap\n"
                                    "          (l) Number of loci per replica  : -1\n"
                                    "          (a) Number of replica           : 1000\n"
                                    "\n"
                                    "     (n) ... Number of permutations    : 10000\n"
                                    "     (r) ... Random discarding of data\n"
                                    "             if necessary before permutation:  no\n"
                                    "             (only for pairwise Fst)\n"
                                    "\n"
                                    "     (b) ... back to distance menu\n"
                                    "     (m) ... back to main menu\n" +
                                    kFooter);
}

// One typed setting and what the page shows afterwards.
struct PromptCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and consist of
  // letters, digits and underscores only.
  const char* name;
  // A typed value needs its own line feed; single keys don't.
  std::string input;     // keys and typed values, quit is added
  // Compared as a substring, so it may span several consecutive lines. The blanks and the closing
  // line feed count.
  std::string expected;  // a line of the last page
};

// After a value the menu shows the same page again, so "ds7a\n600\na\nabc\n" asks twice for the
// replicas. The first value differs from the default there, so 600 on the page proves that the old
// value was kept and not reset. The replica results fit one rule: the sign is dropped and the
// number raised to a multiple of 200 (350 and -350 to 400, -1 to 200, 1200 stays), while 0 gives
// the default of 1000. The file names need not exist, because nothing is run.
const PromptCase kPromptCases[] = {
    {"Replicas350To400", "ds7a\n350\n", "          (a) Number of replica           : 400\n"},
    {"ReplicasMinus1To200", "ds7a\n-1\n", "          (a) Number of replica           : 200\n"},
    {"ReplicasMinus350To400", "ds7a\n-350\n", "          (a) Number of replica           : 400\n"},
    {"Replicas0To1000", "ds7a\n1200\na\n0\n", "          (a) Number of replica           : 1000\n"},
    {"Replicas1200Stays", "ds7a\n1200\n", "          (a) Number of replica           : 1200\n"},
    {"ReplicasNotANumberKeepsOld", "ds7a\n600\na\nabc\n", "          (a) Number of replica           : 600\n"},
    {"LociPerReplica", "ds7l\n-3\n", "          (l) Number of loci per replica  : -3\n"},
    {"PermutationsNegativeToNone", "dsn\n-5\n", "     (n) ... Number of permutations    : No permutation\n"},
    {"PermutationsNotANumberKeepsOld", "dsn\nxyz\n", "     (n) ... Number of permutations    : 10000\n"},
    {"Bootstraps", "dpn\n25\n", "     (n) ... Number of bootstraps         : 25\n"},
    {"BootstrapsZeroToNone", "dpn\n25\nn\n0\n", "     (n) ... Number of bootstraps         : No bootstrapping!\n"},
    {"LociPerBootstrapZeroToAll", "dpr\n4\nr\n0\n", "     (r) ... Number of loci used by boots.: Use all loci\n"},
    {"LociPerBootstrap", "dpr\n4\n", "     (r) ... Number of loci used by boots.: 4\n"},
    {"HetRangeReplicasNegativeToZero", "rn\n-9\n", "     (n) ... Number of permutations       : 0\n"},
    {"RichnessHalfIndividuals", "a\n7.5\n", "     (a) ... Number of ind's for allelic richness: 7.5 \n"},
    {"RichnessZeroMeansMinimal", "a\n7.5\na\n0\n",
     "\n                                    : Minimal sample number per locus\n"},
    {"RichnessNotANumberKeepsOld", "a\n4\na\nfour\n", "     (a) ... Number of ind's for allelic richness: 4 \n"},
    {"DistanceTogglesAndLn", "dp1234567l9o",
     "  (7)    Dc , Chord distance              : OFF\n"
     "  (8)    Da , Nei's-distance (1983)       : OFF\n"
     "  (9)    D  , Nei standard genetic distance:ON\n"
     "     (l) ... Use -ln(similarity factor) \n"
     "      instead of 1-(similarity factor)    : ON\n"
     "             This option will only used for Dps, Dfs, Dkf, D\n"
     "     (o) ... Distance per population pair and locus: ON\n"},
    {"AllDistancesOnFromDistanceMenu", "d+",
     "     (p) ... Distances                      POP_ON IND_OFF\n"
     "     (s) ... Fst,Fit,Fis                    ON\n"},
    {"MainShowsSelectedAnalyses", "d+pim",
     "     (d) ... Distance settings  pairwise Pops. pairwise Indiv. pairwise Fst\n"},
    {"IMFileName", "cf\nloci.txt\n", "     (f) ... Locus information for IM  : loci.txt\n"},
    {"IMFileNone", "cf\nloci.txt\nf\nn\n", "     (f) ... Locus information for IM  : No\n"},
    {"QuotedName", "i\n\"my data file.dat\"\n", "     (i) ... Inputfile:my data file.dat (1)\n"},
    {"SingleQuotedName", "i\n'two words'\n", "     (i) ... Inputfile:two words (1)\n"},
    {"RemoveForgetsTheName", "i\nx.dat\nX", "     (i) ... Inputfile:none (QVL will use testdata.dat)\n"},
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

// Has no state of its own; it only ties the table's cases to the test below.
class MenuPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(MenuPrompt, LastPageShowsTheValue) {
  const PromptCase& c = GetParam();
  qvltest::TempDir dir;
  // The q can follow directly because each input ends either with a key or with a value closed by
  // a line feed; otherwise it would become part of the typed value.
  qvltest::RunResult r = RunMenu(c.input + "q\n", dir.path());
  EXPECT_EQ(r.status, 0);
  // An output without any page gives an empty LastPage and fails here as well.
  EXPECT_NE(LastPage(r.output).find(c.expected), std::string::npos) << LastPage(r.output);
}

// The generator replaces the running index by the case name, so a single case can be picked with a
// test filter.
INSTANTIATE_TEST_SUITE_P(Cases, MenuPrompt, ::testing::ValuesIn(kPromptCases),
                         [](const ::testing::TestParamInfo<PromptCase>& info) { return info.param.name; });

// Looks at the whole output, because a prompt stands between two pages and LastPage would drop it.
TEST(Menu, PromptsAreWrittenWithTheirLineEnds) {
  qvltest::TempDir dir;
  qvltest::RunResult r = RunMenu("ds7a\n350\nq", dir.path());
  // The typed 350 does not appear, as input from a pipe is not echoed. The prompt ends its own
  // line and kTop begins with a line feed, so an empty line separates the two.
  EXPECT_NE(r.output.find("Please enter command:\nPlease enter the new number of replicas:\n" + kTop),
            std::string::npos)
      << r.output;
  r = RunMenu("a\n2\nq", dir.path());
  // This prompt has a blank after its colon, before the line feed; the one for the replicas has
  // none.
  EXPECT_NE(r.output.find("Please enter command:\nPlease enter reference numbers of individuals for allelic "
                          "richness.\n   (-1: take minimal sample number per locus): \n" +
                          kTop),
            std::string::npos)
      << r.output;
}

// An unknown key must neither end the menu nor change a setting: the message is followed by the
// same default page.
TEST(Menu, UnknownKeysAreReported) {
  qvltest::TempDir dir;
  // "x" is unknown on the main page (only "X" removes data); "A" has no twin.
  qvltest::RunResult r = RunMenu("xAq", dir.path());
  // The message starts with a line feed because the page before it stops right behind "Please
  // enter command:".
  EXPECT_EQ(r.output, kIntro + kMainDefault + "\nUnknown command!" + kMainDefault + "\nUnknown command!" +
                          kMainDefault + kHalted);
}

// The key v prints its block and then the main page again. The number 4.05 also stands in kIntro,
// in SmallLogHead and in the option tests, so they have to change together.
TEST(Menu, VersionBlock) {
  qvltest::TempDir dir;
  qvltest::RunResult r = RunMenu("vq", dir.path());
  EXPECT_EQ(r.output, kIntro + kMainDefault + "\n     Menu-Maker Version:1.2\n     Quorvel-Code-Version:4.05\n" +
                          kMainDefault + kHalted);
}

// The block for small.dat, left open at its end because no line feed is expected after the last
// count. Its 2 loci and 2 populations agree with the log head from SmallLogHead.
const std::string kSmallInformation =
    "\nInformation in file:small.dat\n\n"
    " Loci:\t\t\t\t2\n"
    " Populations:\t\t2\n"
    " Max.Chromosomes:\t4\n"
    " Columnformat:\t\t2\n"
    "\n"
    " Number of tests:\t\t1";

// Two runs on data loaded once: two result folders, each with its own log.
TEST(Menu, RunTwiceGivesTwoResultFolders) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  // After the name come two runs (!!), then s for the information and q. The second run gets no
  // new name, so it works on the data already in memory.
  qvltest::RunResult r = RunMenu("i\nsmall.dat\n!!sq", dir.path());
  EXPECT_EQ(r.status, 0);
  // The number at the end counts up, so the second run gets 01 and leaves the results in 00 alone.
  EXPECT_EQ(ResultFolders(dir.path()), (std::vector<std::string>{"small.dat_QVLresult00", "small.dat_QVLresult01"}));
  for (const char* folder : {"small.dat_QVLresult00", "small.dat_QVLresult01"}) {
    const std::string log = qvltest::ReadFile(dir.file(std::string(folder) + "/QVL.log"));
    // The richness line is not part of SmallLogHead, because it depends on a setting. Here it is
    // still the default.
    const std::string block = SmallLogHead("small.dat") + "Allelic Richness : Minimal sample number per locus\n";
    EXPECT_EQ(log.substr(0, block.size()), block);
    // The rest after the settings block is checked by structure instead of by bytes, since it
    // holds the record of the run. An empty string means that no problem was found.
    EXPECT_EQ(apptest::CheckStepLines(log.substr(block.size())), "") << log;
  }
  // Information printed after each run and for the key s.
  std::size_t count = 0;
  // Counts the occurrences by starting each search one character behind the last hit. The block
  // can't overlap itself, so none is counted twice.
  for (std::size_t pos = r.output.find(kSmallInformation); pos != std::string::npos;
       pos = r.output.find(kSmallInformation, pos + 1))
    ++count;
  // Two runs and one s make three.
  EXPECT_EQ(count, 3u) << r.output;
  // With data in memory the main page offers X and s, which kMainDefault lacks, and shows the
  // banner.
  EXPECT_NE(LastPage(r.output).find("     (i) ... Inputfile:small.dat (1)\n"
                                    "     (X) ... Remove Data from Memory\n"
                                    "     (s) ... Show Data-Information\n"
                                    "****** ;-) ******\n!Data loaded!\n****** ;-) ******\n\n"),
            std::string::npos)
      << LastPage(r.output);
}

// Without a name the run falls back to testdata.dat in the working folder, so the fixture is
// stored under that name. The page afterwards shows it as if it had been typed.
TEST(Menu, RunWithoutNameUsesTestdata) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "testdata.dat");
  qvltest::RunResult r = RunMenu("!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\nUsing Testdata!"), std::string::npos);
  EXPECT_EQ(ResultFolders(dir.path()), std::vector<std::string>{"testdata.dat_QVLresult00"});
  EXPECT_NE(LastPage(r.output).find("     (i) ... Inputfile:testdata.dat (1)\n"), std::string::npos);
}

TEST(Menu, MissingAndRejectedFilesKeepTheMenuGoing) {
  qvltest::TempDir dir;
  CopyFixture("badformat.dat", dir.path(), "bad.dat");
  CopyFixture("small.dat", dir.path(), "small.dat");
  // Three attempts in one session: a file that does not exist, one whose format is rejected, and a
  // good one. Each ! must return to the menu, or the following i would not be read as a key.
  qvltest::RunResult r = RunMenu("i\nnope.dat\n!i\nbad.dat\n!i\nsmall.dat\n!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\nWrong Filename or Path!\n"), std::string::npos);
  EXPECT_NE(r.output.find("bad.dat can't be used"), std::string::npos) << r.output;
  // Only the good file has a result folder; the two failed attempts leave none behind.
  EXPECT_EQ(ResultFolders(dir.path()), std::vector<std::string>{"small.dat_QVLresult00"});
}

// After removing the data, loading a name with a folder part again resolves
// it from the folder the menu started in.
TEST(Menu, ReloadAfterRemoveFindsTheSameFile) {
  qvltest::TempDir dir;
  // Stops the test at once on failure, since the fixture and both runs need this folder.
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0777), 0);
  CopyFixture("small.dat", dir.file("sub"), "small.dat");
  // If the first run left the program inside sub, the second load would look for sub/sub/small.dat
  // and report a wrong file name. The blank between X and i stands where a key is expected and is
  // passed over.
  qvltest::RunResult r = RunMenu("i\nsub/small.dat\n!X i\nsub/small.dat\n!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Wrong Filename"), std::string::npos) << r.output;
  // The results lie beside the data file, not in the folder the menu started in. The 01 proves
  // that the second run really took place.
  EXPECT_EQ(ResultFolders(dir.file("sub")),
            (std::vector<std::string>{"small.dat_QVLresult00", "small.dat_QVLresult01"}));
}

}  // namespace

namespace {

// The menu takes the name of the IM file without opening it; the failure only shows during the
// run.
TEST(MenuIM, MissingIMFileIsReportedAndTheRunGoesOn) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  // c and f ask for the IM file, m goes back to the main page, i names the data and ! runs. Key 4,
  // the switch for the IM format, is not pressed.
  qvltest::RunResult r = RunMenu("cf\nnope.txt\nmi\nsmall.dat\n!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\n!!!!!!!!!!!!!!!Error!!!!!!!!!!!!!!!!\nCan't read IMInfofile: nope.txt\n\n"
                          "!!!!!!!!!!!!!!!Error!!!!!!!!!!!!!!!!\n"),
            std::string::npos)
      << r.output;
  // The result folder shows that the run continued after the message.
  EXPECT_EQ(ResultFolders(dir.path()), std::vector<std::string>{"small.dat_QVLresult00"});
}

// The counterpart with an IM file that exists. It checks that a message is absent, and the test
// above pins the wording this relies on.
TEST(MenuIM, IMFileIsRead) {
  qvltest::TempDir dir;
  CopyFixture("small.dat", dir.path(), "small.dat");
  CopyFixture("small_im.txt", dir.path(), "im.txt");
  qvltest::RunResult r = RunMenu("cf\nim.txt\nmi\nsmall.dat\n!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("Can't read IMInfofile"), std::string::npos) << r.output;
}

}  // namespace

namespace {

// A file name at the prompt is never cut: a name of 300 characters whose
// first 255 name another file loads the file named; a name beyond the
// path limit is refused and the earlier name kept.
TEST(Menu, LongFileNamesAreUsedWholeOrRefused) {
  qvltest::TempDir dir;
  // The length is split between a folder and a file, because a single path component of 300
  // characters is more than common file systems accept (255).
  const std::string folder(199, 'd');
  ASSERT_EQ(mkdir(dir.file(folder).c_str(), 0755), 0);
  const std::string name = folder + "/" + std::string(100, 'f');  // 300 characters
  CopyFixture("small.dat", dir.path(), name);
  // The decoy lies at the first 255 characters: 199 d, the slash and 55 f. A name cut to that
  // length would open this file and be rejected.
  CopyFixture("badformat.dat", dir.path(), name.substr(0, 255));
  // The second prompt gets 5000 characters. The run that follows must still use the 300-character
  // name from the first prompt.
  qvltest::RunResult r = RunMenu("i\n" + name + "\ni\n" + std::string(5000, 'x') + "\n!q", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("\nThe file name is longer than 4095 characters; it is not taken!\n"), std::string::npos)
      << r.output.substr(0, 3000);
  // The folder name is the whole file name plus the suffix, so finding the log here proves that no
  // character was lost.
  EXPECT_TRUE(qvltest::FileExists(dir.file(name + "_QVLresult00/QVL.log"))) << r.output.substr(0, 3000);
  // This is the message a cut name would cause by way of the decoy.
  EXPECT_EQ(r.output.find("can't be used"), std::string::npos);
}

}  // namespace
