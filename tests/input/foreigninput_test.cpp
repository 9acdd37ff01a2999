// Genepop and Structure files: every layout variant read into the data
// model (through the conversion, the ordinary check and the reader), the
// layout words, the format detection, and the files that are rejected with
// their line and what was expected.
#include <gtest/gtest.h>

#include <glob.h>
#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cczqvl.h"
#include "input/foreigninput.h"
#include "inputtest.h"
#include "testsupport.h"

namespace {

// Loads `path` as the command line does: format decided (or forced by the
// -informat words), converted, checked and read.
inputtest::Loaded LoadForeign(const std::string& path, const std::string& words) {
  inputtest::Loaded loaded;
  loaded.obj = std::make_unique<AnalyseDataObj>();
  loaded.obj->DataFileName = "in.file";
  qvl::InputChoice choice;
  std::string error;
  if (!words.empty() && !qvl::ParseInputWords(words, choice, error)) {
    ADD_FAILURE() << words << ": " << error;
    return loaded;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return loaded;
  }
  testing::internal::CaptureStdout();
  {
    qvl::LoadSource source;
    if (source.Prepare(file, loaded.obj->DataFileName, choice)) {
      std::FILE* stream = source.Stream(file);
      loaded.obj->SourceLines = source.SourceLines();
      loaded.check = loaded.obj->CheckDataFile(stream);
      if (loaded.check == 0) loaded.read = loaded.obj->GetDataFile(stream);
    }
  }
  loaded.output = testing::internal::GetCapturedStdout();
  std::fclose(file);
  return loaded;
}

inputtest::Loaded LoadForeignText(const std::string& content, const std::string& words) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("in.file"), content);
  return LoadForeign(dir.file("in.file"), words);
}

struct ReadCase {
  const char* file;   // in tests/data/input
  const char* words;  // -informat words, "" to detect the format
  const char* dump;   // the data set as inputtest::Dump prints it
  const char* note;   // part of the console line that says how the file was read
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.file; }

// Every allele is followed by its information word: 2 (group 1, diploid)
// or 3 (group 1, haploid); a population of n individuals has room for
// 2n + 2 chromosomes.
const ReadCase kReadCases[] = {
    // Genepop: names on one line with commas, blanks and tabs mixed, "00"
    // missing (wholly and in part), "pop" in any case; each population
    // named after its last individual.
    {"gp_comma_names.gen", "",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [LocA] [LocA] motif -1 rest -1\n"
     "  pop 1 [x2] capacity 6: 1/2 2/2 -1/2 -1/2\n"
     "  pop 2 [y1] capacity 4: 2/2 2/2\n"
     "locus 2 [LocB] [LocB] motif -1 rest -1\n"
     "  pop 1 [x2] capacity 6: 3/2 3/2 -1/2 12/2\n"
     "  pop 2 [y1] capacity 4: 1/2 1/2\n",
     "Read as a Genepop file: 2 loci, 2 populations, 3 individuals; each population is named after its last "
     "individual"},
    // One name per line (blanks inside kept), three digits per allele, "000" missing.
    {"gp_line_names.gen", "",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [Loc A] [Loc A] motif -1 rest -1\n"
     "  pop 1 [a2] capacity 6: 120/2 124/2 122/2 122/2\n"
     "  pop 2 [b1] capacity 4: 120/2 -1/2\n"
     "locus 2 [Loc B] [Loc B] motif -1 rest -1\n"
     "  pop 1 [a2] capacity 6: -1/2 88/2 90/2 90/2\n"
     "  pop 2 [b1] capacity 4: 88/2 88/2\n",
     "2 loci, 2 populations, 3 individuals"},
    // Names separated by blanks on one line.
    {"gp_blank_names.gen", "genepop",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 2\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [q1] capacity 4: 1/2 1/2\n"
     "  pop 2 [q2] capacity 4: 3/2 3/2\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [q1] capacity 4: 2/2 2/2\n"
     "  pop 2 [q2] capacity 4: 4/2 4/2\n",
     "2 loci, 2 populations, 2 individuals"},
    // Haploid genotypes: ploidy mark h, the allele written twice (as the
    // data model keeps an inbred individual), "00" missing.
    {"gp_haploid.gen", "",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [h2] capacity 6: 1/3 1/3 -1/3 -1/3\n"
     "  pop 2 [h3] capacity 4: 2/3 2/3\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [h2] capacity 6: 2/3 2/3 3/3 3/3\n"
     "  pop 2 [h3] capacity 4: 2/3 2/3\n",
     "3 individuals (haploid)"},
    {"gp_haploid3.gen", "",
     "format 2 header 2 leading 3 loci 1 pops 1 maxchrom 4\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [h2] capacity 6: 120/3 120/3 -1/3 -1/3\n",
     "(haploid)"},
    // CR LF line ends; a last individual named like the previous
    // population's, and one without a name: PopN instead.
    {"gp_fallback_names.gen", "",
     "format 2 header 2 leading 3 loci 1 pops 3 maxchrom 2\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [same] capacity 4: 1/2 1/2\n"
     "  pop 2 [Pop2] capacity 4: 2/2 2/2\n"
     "  pop 3 [Pop3] capacity 4: 3/2 3/2\n",
     "named after its last individual, except Pop2, Pop3"},
    // Structure: marker-name row, label and numeric population, two rows
    // per individual (the only layout the field count allows), -9 missing.
    {"st_two_rows.str", "",
     "format 2 header 2 leading 3 loci 3 pops 2 maxchrom 2\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [1] capacity 4: 120/2 124/2\n"
     "  pop 2 [2] capacity 4: 122/2 122/2\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [1] capacity 4: 88/2 90/2\n"
     "  pop 2 [2] capacity 4: -1/2 92/2\n"
     "locus 3 [L3] [L3] motif -1 rest -1\n"
     "  pop 1 [1] capacity 4: 7/2 7/2\n"
     "  pop 2 [2] capacity 4: 8/2 9/2\n",
     "Read as a Structure file: 2 row(s) per individual, 3 loci, label column 1, population column 2, "
     "marker-name row yes, missing value -9; 2 populations, 2 individuals"},
    // One row per individual, population names, a marker row indented by a tab.
    {"st_one_row.str", "",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [North] capacity 6: 120/2 124/2 122/2 -1/2\n"
     "  pop 2 [South] capacity 4: 120/2 120/2\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [North] capacity 6: 88/2 90/2 90/2 90/2\n"
     "  pop 2 [South] capacity 4: 88/2 88/2\n",
     "1 row(s) per individual, 2 loci, label column 1, population column 2"},
    // No marker row (tab-separated, numeric labels): the words give rows
    // and loci; the loci are named Loc1, Loc2.
    {"st_no_markers.str", "structure rows=1 loci=2",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [Loc1] [Loc1] motif -1 rest -1\n"
     "  pop 1 [1] capacity 6: 120/2 124/2 122/2 -1/2\n"
     "  pop 2 [2] capacity 4: 120/2 120/2\n"
     "locus 2 [Loc2] [Loc2] motif -1 rest -1\n"
     "  pop 1 [1] capacity 6: 88/2 90/2 90/2 90/2\n"
     "  pop 2 [2] capacity 4: 88/2 88/2\n",
     "marker-name row no"},
    // Extra columns between the population and the loci are skipped.
    {"st_extra_columns.str", "structure rows=2 label=1 pop=2",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 2\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [1] capacity 4: 120/2 124/2\n"
     "  pop 2 [2] capacity 4: 122/2 122/2\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [1] capacity 4: 88/2 90/2\n"
     "  pop 2 [2] capacity 4: -1/2 92/2\n",
     "2 row(s) per individual"},
    // A population column alone (its values repeat) and a given missing value.
    {"st_pop_only.str", "structure missing=0",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [L1] [L1] motif -1 rest -1\n"
     "  pop 1 [P1] capacity 6: 120/2 -1/2 122/2 124/2\n"
     "  pop 2 [P2] capacity 4: 120/2 120/2\n"
     "locus 2 [L2] [L2] motif -1 rest -1\n"
     "  pop 1 [P1] capacity 6: 88/2 90/2 90/2 90/2\n"
     "  pop 2 [P2] capacity 4: -1/2 -1/2\n",
     "label column 0, population column 1"},
    // A label column alone (CR LF line ends): one population.
    {"st_label_only.str", "structure loci=2",
     "format 2 header 2 leading 3 loci 2 pops 1 maxchrom 4\n"
     "locus 1 [Loc1] [Loc1] motif -1 rest -1\n"
     "  pop 1 [Pop1] capacity 6: 120/2 124/2 122/2 122/2\n"
     "locus 2 [Loc2] [Loc2] motif -1 rest -1\n"
     "  pop 1 [Pop1] capacity 6: 88/2 90/2 88/2 92/2\n",
     "label column 1, population column 0"},
    // Labels that carry the population, as the program's own two-row file writes them.
    {"st_pop_from_label.str", "structure loci=2 poplabel=3",
     "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
     "locus 1 [Loc1] [Loc1] motif -1 rest -1\n"
     "  pop 1 [PA] capacity 6: 120/2 124/2 122/2 122/2\n"
     "  pop 2 [PB] capacity 4: 120/2 120/2\n"
     "locus 2 [Loc2] [Loc2] motif -1 rest -1\n"
     "  pop 1 [PA] capacity 6: 88/2 90/2 -1/2 92/2\n"
     "  pop 2 [PB] capacity 4: 88/2 88/2\n",
     "population from the label"},
};

class ForeignRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ForeignRead, GivesTheDataModel) {
  const ReadCase& c = GetParam();
  const inputtest::Loaded loaded = LoadForeign(qvltest::DataPath(std::string("input/") + c.file), c.words);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0) << loaded.output;
  EXPECT_EQ(inputtest::Dump(*loaded.obj), c.dump);
  EXPECT_NE(loaded.output.find(c.note), std::string::npos) << loaded.output;
  EXPECT_EQ(loaded.output.find("Error"), std::string::npos) << loaded.output;
}

std::string ReadCaseName(const ::testing::TestParamInfo<ReadCase>& info) {
  const std::string file = info.param.file;
  return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Variants, ForeignRead, ::testing::ValuesIn(kReadCases), ReadCaseName);

// ---- rejected files ----

struct RejectCase {
  const char* name;
  const char* words;
  std::string text;
  const char* message;  // after `Error in data file "in.file"`
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

const RejectCase kRejectCases[] = {
    {"GenepopNoPopLine", "genepop", "title\nL1\nL2\nx, 0101 0202\n",
     ": no \"Pop\" line: a Genepop file lists its locus names"},
    {"GenepopPopBeforeNames", "genepop", "title\nPop\nx, 0101\n",
     ": line 2: the first \"Pop\" line comes before any locus name"},
    {"GenepopWidthFive", "", "title\nL1\nL2\nPop\nx, 0101 02020\n",
     ": line 5: genotype \"02020\" of 5 digits: expected 4 or 6 (2 or 3 per allele), or 2 or 3 for haploid data"},
    {"GenepopWidthsMixed", "", "title\nL1\nL2\nPop\nx, 0101 0202\ny, 0101 020202\n",
     ": line 6: genotype \"020202\" of 6 digits, but the genotypes of line 5 have 4"},
    {"GenepopLocusCountDiffers", "", "title\nL1, L2\nPop\nx, 0101 0202\nPop\ny, 0101\n",
     ": line 6: 1 genotypes, but line 4 has 2 (one per locus)"},
    {"GenepopTextGenotype", "", "title\nL1, L2\nPop\nx, 0101 02a2\n",
     ": line 4: \"02a2\" where a genotype of digits must stand"},
    {"GenepopControlCharacterShownVisibly", "",
     "title\nL1, L2\nPop\nx, 0101 02\x1b"
     "2\n",
     ": line 4: \"02\\x1b2\" where a genotype of digits must stand"},
    {"GenepopNoComma", "", "title\nL1, L2\nPop\nx, 0101 0202\ny 0101 0202\n",
     ": line 5: expected an individual \"name, genotype genotype ...\" or a \"Pop\" line"},
    {"GenepopEmptyPopulation", "", "title\nL1\nPop\nPop\nx, 0101\n",
     ": line 4: \"Pop\" line right after the \"Pop\" line 3"},
    {"GenepopLastPopEmpty", "", "title\nL1\nPop\nx, 0101\nPop\n",
     ": line 5: the last \"Pop\" line is followed by no individual"},
    {"GenepopNamesAndLociDiffer", "", "title\nL1, L2, L3\nPop\nx, 0101 0202\n",
     ": line 2: the header names 3 loci, but line 4 has 2 genotypes"},
    {"StructureOddRows", "structure rows=2", "L1 L2\na 1 120 88\na 1 122 90\nb 2 120 88\n",
     ": line 4: 3 data rows: with two rows per individual their number must be even"},
    {"StructureFieldCountDiffers", "", "L1 L2\na 1 120 122 88 90\nb 1 120 88 90\n",
     ": line 3: 5 fields, but line 2 has 6 (every row must have the same fields)"},
    {"StructureTextAllele", "", "L1 L2\na 1 120 122 88 90\nb 1 120 x 88 90\n",
     ": line 3: field 4: \"x\" where an allele must stand"},
    {"StructureNoLoci", "", "a 1 120 122 88 90\nb 1 120 124 88 90\n",
     ": the number of loci cannot be told from a file without a marker-name row: give loci=N"},
    {"StructureRowsOpen", "", "L1 L2\n120 122 88 90\n120 124 88 90\n",
     ": one or two rows per individual cannot be told from the file: give rows=1 or rows=2"},
    {"StructureManyLeadingColumns", "structure rows=1", "L1\na 1 0 x 120 122\nb 2 0 y 120 124\n",
     ": 4 columns stand before the loci: give label=N and pop=N"},
    {"StructureColumnsTooFew", "structure rows=1 loci=3", "a 120 122 88 90\nb 120 122 88 90\n",
     ": line 1: 5 fields are too few for 3 loci with 1 row(s) per individual"},
    {"StructurePopLabelTooShort", "structure rows=2 loci=1 poplabel=3", "ab 120\nab 122\n",
     ": line 1: label \"ab\" is not longer than poplabel=3 characters"},
    {"StructureAlleleOver32Bits", "", "L1\na 4294967296 120\nb 120 120\n",
     ": line 2: field 2: \"4294967296\" where an allele must stand"},
    // 30 zero bytes in a population name are kept as 120 characters.
    {"StructureZeroBytesMakeTheNameTooLong", "structure rows=1 label=0 pop=1 markers=1",
     "L1\nA" + std::string(30, '\0') + " 120 122\n",
     ": line 2: population name of 121 characters (at most 99 allowed)"},
};

class ForeignReject : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ForeignReject, SaysTheLineAndWhatWasExpected) {
  const RejectCase& c = GetParam();
  const inputtest::Loaded loaded = LoadForeignText(c.text, c.words);
  EXPECT_EQ(loaded.check, 99) << "the file reached the check:\n" << loaded.output;
  const std::string expected = std::string("Error in data file \"in.file\"") + c.message;
  EXPECT_NE(loaded.output.find(expected), std::string::npos) << "expected: " << expected << "\noutput:\n"
                                                             << loaded.output;
}

std::string RejectCaseName(const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(BadFiles, ForeignReject, ::testing::ValuesIn(kRejectCases), RejectCaseName);

// ---- format detection ----

TEST(InputFormat, DetectedFromTheContent) {
  using qvl::InputFormat;
  const struct {
    const char* text;
    InputFormat format;
  } cases[] = {
      {"2\t\t\t.\t.\n\t\t\tL1\tL1b\nA\td\t1\t120\t124\n", InputFormat::Qvl},
      {"1\t\t\t4\n\t\t\t10\n\t\t\tA1\nS1\th\t3\t120\n", InputFormat::Qvl},
      {"2\t\t\t.\t.\n", InputFormat::Qvl},
      // Not the own format's start, and neither Genepop nor Structure: the
      // own check says what is wrong.
      {"3\t\t\t.\t.\n\t\t\tL1\tL1b\nA\td\t1\t120\t124\n", InputFormat::Qvl},
      {"\xEF\xBB\xBF"
       "2\t\t\t.\t.\n\t\t\tL1\tL1b\nA\td\t1\t120\t124\n",
       InputFormat::Qvl},
      {"", InputFormat::Qvl},
      {"title\nL1\nPop\nx, 0101\n", InputFormat::Genepop},
      {"1 title\nL1\npop\nx, 0101\n", InputFormat::Genepop},
      // Individual lines without a "Pop" line: Genepop (rejected for that).
      {"title\nL1\nx, 0101\n", InputFormat::Genepop},
      {"L1 L2\na 1 120 122 88 90\nb 1 120 124 88 90\n", InputFormat::Structure},
      // Tab-separated with a numeric label: its second line does not begin with a tab.
      {"1\t1\t120\t122\n2\t1\t124\t122\n", InputFormat::Structure},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format, qvl::DetectInputFormat(c.text)) << c.text;
}

// Every file in the program's own format in the test tree, bad ones
// included, is still taken as that format.
TEST(InputFormat, EveryOwnFormatFixtureStaysOwnFormat) {
  glob_t found{};
  const std::string pattern = qvltest::DataPath("") + "/*/*.dat";
  ASSERT_EQ(glob(pattern.c_str(), 0, nullptr, &found), 0) << pattern;
  ASSERT_GT(found.gl_pathc, 40u);
  for (std::size_t i = 0; i < found.gl_pathc; ++i)
    EXPECT_EQ(qvl::DetectInputFormat(qvltest::ReadFile(found.gl_pathv[i])), qvl::InputFormat::Qvl) << found.gl_pathv[i];
  globfree(&found);
  for (const char* name : {"nancycats.dat", "swallowtails.dat"})
    EXPECT_EQ(qvl::DetectInputFormat(qvltest::ReadFile(qvltest::ExamplePath(name))), qvl::InputFormat::Qvl);
}

// A forced own format reads a Genepop file by the own format's rules.
TEST(InputFormat, ForcedOwnFormatIsNotConverted) {
  const inputtest::Loaded loaded = LoadForeignText("title\nL1\nPop\nx, 0101\n", "qvl");
  EXPECT_EQ(loaded.check, 4);
  EXPECT_NE(loaded.output.find("line 1: the first character must be \"1\" or \"2\""), std::string::npos)
      << loaded.output;
}

TEST(InputWords, AcceptedAndRejected) {
  qvl::InputChoice choice;
  std::string error;
  ASSERT_TRUE(
      qvl::ParseInputWords(" structure rows=2 label=1 pop=2 loci=9 markers=1 missing=NA poplabel=3", choice, error))
      << error;
  EXPECT_EQ(choice.format, qvl::InputFormat::Structure);
  EXPECT_EQ(choice.layout.rows, 2);
  EXPECT_EQ(choice.layout.label, 1);
  EXPECT_EQ(choice.layout.pop, 2);
  EXPECT_EQ(choice.layout.loci, 9);
  EXPECT_EQ(choice.layout.markers, 1);
  EXPECT_EQ(choice.layout.missing, "NA");
  EXPECT_EQ(choice.layout.popLabel, 3);
  ASSERT_TRUE(qvl::ParseInputWords("Genepop", choice, error)) << error;
  EXPECT_EQ(choice.format, qvl::InputFormat::Genepop);
  EXPECT_EQ(choice.layout.rows, qvl::StructureLayout::kDecide);
  for (const char* bad : {"", "fstat", "genepop rows=2", "structure rows=3", "structure loci=0", "structure lines=2",
                          "structure markers=2", "structure label=x", "structure missing="}) {
    qvl::InputChoice kept = choice;
    EXPECT_FALSE(qvl::ParseInputWords(bad, kept, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    EXPECT_EQ(kept.format, choice.format) << bad << ": a refused word changed the choice";
  }
}

}  // namespace

// ---- the command line ----

TEST(InputOption, NamesTheFormatAndIsNotTakenForTheFileOption) {
  CCommandZeileQVL cli;
  testing::internal::CaptureStdout();
  EXPECT_EQ(cli.AnalyseCommando("-informat structure rows=2 loci=9 missing=0"), 1);
  EXPECT_EQ(cli.AnalyseCommando("-i study.str"), 1);
  EXPECT_EQ(cli.AnalyseCommando("-informat:fstat"), -1);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(cli.DataFileName(), "study.str");
  EXPECT_EQ(cli.Input().format, qvl::InputFormat::Structure);
  EXPECT_EQ(cli.Input().layout.rows, 2);
  EXPECT_EQ(cli.Input().layout.loci, 9);
  EXPECT_EQ(cli.Input().layout.missing, "0");
  EXPECT_NE(output.find("unknown input format \"fstat\""), std::string::npos) << output;
}

// A run on a Genepop file forced as Structure ends with the error status.
TEST(InputOption, ForcedFormatThatDoesNotFitEndsTheRun) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("study.gen"), qvltest::ReadFile(qvltest::DataPath("input/gp_comma_names.gen")));
  const qvltest::RunResult run = qvltest::RunQvl({"-i", "study.gen", "-informat", "structure"}, dir.path());
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(run.output.find("Error in data file \"study.gen\": "), std::string::npos) << run.output;
  EXPECT_FALSE(qvltest::FileExists(dir.file("study.gen_QVLresult00")));
}

// The menu's file prompt takes a Genepop file like the program's own format.
TEST(InputMenu, ReadsAGenepopFile) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("study.gen"), qvltest::ReadFile(qvltest::DataPath("input/gp_comma_names.gen")));
  const qvltest::RunResult run = qvltest::RunQvl({}, dir.path(), "i\nstudy.gen\n!\nq\n");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Read as a Genepop file: 2 loci, 2 populations"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" Populations:\t\t2\n"), std::string::npos) << run.output;
  EXPECT_TRUE(qvltest::FileExists(dir.file("study.gen_QVLresult00/Single_data/Hetexp.xls")));
}

// A stream of `size` zero bytes that counts the bytes read from it.
struct CountedZeros {
  long long size;
  long long at = 0;
  long long read = 0;
};

std::FILE* OpenCountedZeros(CountedZeros& source) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* z = static_cast<CountedZeros*>(cookie);
    const long long n = std::min<long long>(static_cast<long long>(size), z->size - z->at);
    std::memset(buffer, 0, static_cast<std::size_t>(n));
    z->at += n;
    z->read += n;
    return static_cast<ssize_t>(n);
  };
  io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    auto* z = static_cast<CountedZeros*>(cookie);
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? z->at : z->size;
    z->at = base + *offset;
    *offset = z->at;
    return 0;
  };
  return fopencookie(&source, "rb", io);
}

// The format is told from a bounded prefix: a large file that is neither
// Genepop nor Structure there is handed to the own check without being read
// whole (a file of 64 MB of zero bytes is read for 400 KB at most).
TEST(InputFormat, DetectionReadsABoundedPrefix) {
  CountedZeros zeros{64LL << 20};
  std::FILE* file = OpenCountedZeros(zeros);
  ASSERT_NE(file, nullptr);
  qvl::LoadSource source;
  EXPECT_TRUE(source.Prepare(file, "zeros.gen", qvl::InputChoice{}));
  EXPECT_EQ(source.Stream(file), file);
  EXPECT_LE(zeros.read, 1LL << 20);
  std::fclose(file);
}

// A converted file gets the data-file warnings of the program's own format
// that fit it, with the file's own line numbers: Genepop names each
// population after its last individual, so a name can come back; names
// alike but for case. Blanks in names are no mistake there.
TEST(ForeignWarnings, NameTheFilesLines) {
  const struct {
    const char* name;
    const char* text;
    const char* words;
    std::vector<std::string> warnings;
  } cases[] = {
      {"GenepopNameComesBack",
       "title\nL1\nL2\nPop\na, 0101 0202\nind 2, 0102 0202\nPop\nx 1, 0101 0101\nPop\n\nq, 0101 0101\n"
       "ind 2, 0202 0101\n",
       "",
       {"line 11: population \"ind 2\" is split into 2 runs of lines (lines 5-6 and 11-12); each run is read as a "
        "population of its own"}},
      {"StructureNamesAlike",
       "L1 L2\na A 1 2 1 2\nb a 1 2 1 2\nc A 1 1 2 2\n",
       "structure rows=1 label=1 pop=2 markers=1",
       {"line 3: the population names \"A\" (line 2) and \"a\" (line 3) differ only in leading or trailing blanks "
        "or in case; they are different populations, but their rows look alike in the result tables"}},
      {"GenepopClean", "title\nL1\nPop\nx y, 0101\nPop\nz, 0202\n", "", {}},
  };
  for (const auto& c : cases) {
    const inputtest::Loaded loaded = LoadForeignText(c.text, c.words);
    ASSERT_EQ(loaded.check, 0) << c.name << loaded.output;
    EXPECT_EQ(loaded.read, 0) << c.name;
    EXPECT_EQ(loaded.obj->Warnings.Lines(), c.warnings) << c.name;
  }
}

// A file in the program's own format that cannot be read again from its
// start (a named pipe) is read from the bytes the format detection took.
TEST(InputFormat, OwnFormatFromAPipe) {
  qvltest::TempDir dir;
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string content = qvltest::ReadFile(qvltest::DataPath("input/example.dat"));
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
  });
  const inputtest::Loaded piped = LoadForeign(fifo, "");
  writer.join();
  const inputtest::Loaded direct = inputtest::LoadFile(qvltest::DataPath("input/example.dat"), "in.file");
  ASSERT_EQ(piped.check, 0) << piped.output;
  EXPECT_EQ(piped.read, 0);
  EXPECT_EQ(inputtest::Dump(*piped.obj), inputtest::Dump(*direct.obj));
}

// Loci whose converted lines (names or alleles) would not fit the check's
// read window are rejected in the file's own terms, not by a line of the
// converted text the user never saw.
TEST(ForeignLimits, TooManyLociForTheReadWindow) {
  for (const int loci : {30000, 24000}) {
    std::string text = "title\n";
    std::string genotypes;
    for (int l = 0; l < loci; ++l) {
      text += (l == 0 ? "L" : ", L") + std::to_string(l);
      genotypes += " 120124";
    }
    text += "\nPop\na," + genotypes + "\nb," + genotypes + "\n";
    const inputtest::Loaded loaded = LoadForeignText(text, "");
    EXPECT_EQ(loaded.check, 99) << loci;
    EXPECT_NE(loaded.output.find(
                  "Error in data file \"in.file\": " + std::to_string(loci) +
                  " loci are too many: their names or an individual's alleles need a line of 200000 bytes or more"),
              std::string::npos)
        << loaded.output.substr(0, 500);
  }
}
