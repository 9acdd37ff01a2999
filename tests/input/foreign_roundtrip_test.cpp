// Round trips through the program's own writers: the Genepop file and the
// two-row Structure file written from an example data set, read back as
// input, give every frequency-based result of the original run. The
// Genepop file holds allele indices instead of sizes, so its size-based
// results differ; the Structure file holds the sizes, so they agree too.
// Locus names and group numbers are not carried by either file, so name
// cells and the group tables are not compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

// Runs the program on an example data set, then on the Genepop and Structure files that this run
// wrote, and compares the three result folders. Cells splits a result file into rows and cells;
// Values reduces these to the numeric words, and SummaryColumns picks summary columns by their
// header. Values are compared as text, so the printed digits must agree exactly. The first run has
// to finish before its written files can be copied and read back.
Table Cells(const std::string& text) {
  Table table;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> row;
    std::size_t cell = pos;
    for (;;) {
      const std::size_t tab = text.find('\t', cell);
      // A tab behind the line end belongs to a later row, so the rest of this line is its last
      // cell. A blank line becomes a row with one empty cell.
      if (tab == std::string::npos || tab > end) {
        row.push_back(text.substr(cell, end - cell));
        break;
      }
      row.push_back(text.substr(cell, tab - cell));
      cell = tab + 1;
    }
    table.push_back(row);
    // Steps over the line feed; a final one therefore adds no empty row.
    pos = end + 1;
  }
  return table;
}

// The whole word must be a number: "12x" is refused because strtod stops at the x. The text "n.d."
// counts as a value, so a result that turns into "n.d." in one run shows up as a difference.
bool IsValue(const std::string& word) {
  if (word == "n.d.") return true;
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end != word.c_str() && *end == '\0';
}

// The values of a result file in reading order: its cells and the
// blank-separated numbers of the matrix files (names and other text skipped).
std::vector<std::string> Values(const std::string& path) {
  // Dropping the other words makes differing locus names harmless. A name that is itself a number
  // would be kept and compared.
  std::vector<std::string> values;
  for (const auto& row : Cells(qvltest::ReadFile(path)))
    for (const std::string& cell : row) {
      std::size_t pos = 0;
      while ((pos = cell.find_first_not_of(' ', pos)) != std::string::npos) {
        const std::size_t end = cell.find(' ', pos);
        const std::string word = cell.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (IsValue(word)) values.push_back(word);
        // After the last word this is npos, from which the next search finds nothing, and the loop
        // ends.
        pos = end;
      }
    }
  return values;
}

// The cells of the summary's columns whose header is in `columns`, and of
// every column after "Frequences", row by row.
std::vector<std::string> SummaryColumns(const std::string& path, const std::vector<std::string>& columns) {
  const Table table = Cells(qvltest::ReadFile(path));
  std::vector<std::string> values;
  // A summary without rows gives an empty list, which the size check in the test catches.
  if (table.empty()) return values;
  const std::vector<std::string>& header = table[0];
  for (std::size_t r = 1; r < table.size(); ++r) {
    bool frequencies = false;
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      // A row may be longer than the header; its extra cells have no name and are taken only
      // behind "Frequences".
      const std::string name = c < header.size() ? header[c] : std::string();
      // Once set, this stays set for the rest of the row, so the "Frequences" cell and those after
      // it are taken whatever their headers say.
      frequencies = frequencies || name == "Frequences";
      bool wanted = frequencies;
      for (const std::string& column : columns) wanted = wanted || name == column;
      if (wanted) values.push_back(table[r][c]);
    }
  }
  return values;
}

// The three runs differ in the file name and the input format words, but share the statistics and
// the seed; another seed could change results that use random numbers.
std::vector<std::string> RunArgs(const std::string& file) {
  return {"-i",  file,  "-fst", "pairwise", "global", "n=0", "-dist", "population", "posa", "fss",
          "ada", "ksc", "dms",  "asd",      "cas",    "dan", "dsg",   "-seed",      "5"};
}

// These results depend on which alleles are equal and how often they occur, not on their sizes, so
// replacing sizes by indices must leave them unchanged.
const char* const kFrequencyFiles[] = {"Single_data/Hetexp.xls",
                                       "Single_data/HetRDexp.xls",
                                       "Single_data/NumAlleles.xls",
                                       "Single_data/NumChromosomes.xls",
                                       "Single_data/NumChromosomeseffective.xls",
                                       "Single_data/Shannon.xls",
                                       "Single_data/Thetaexp.xls",
                                       "Single_data/ThetaRDexp.xls",
                                       "Single_data/NumAllelesExpIAM.xls",
                                       "Single_data/NumAllelesExpSMM.xls",
                                       "Single_data/AllelicRichness.xls",
                                       "Single_data/GST.xls",
                                       "F-Statistic/FST_WC84.txt",
                                       "F-Statistic/FIS_WC84.txt",
                                       "F-Statistic/FIT_WC84.txt",
                                       "F-Statistic/GlobFst.xls",
                                       "Distance_data/POSA_Pop.txt",
                                       "Distance_data/FSS_Pop.txt",
                                       "Distance_data/KSC_Pop.txt",
                                       "Distance_data/CAS_Pop.txt",
                                       "Distance_data/DAN_Pop.txt",
                                       "Distance_data/DSG_Pop.txt"};
// Computed from the allele sizes: the Structure file must reproduce them, the Genepop file must
// not.
const char* const kSizeFiles[] = {"Single_data/Mean.xls",      "Single_data/Var.xls",       "Single_data/MinAllele.xls",
                                  "Single_data/MaxAllele.xls", "Distance_data/ADA_Pop.txt", "Distance_data/ASD_Pop.txt",
                                  "Distance_data/DMS_Pop.txt"};
// Compared with the header cells letter by letter. A name that matches no header selects nothing
// and does not fail by itself.
const std::vector<std::string> kFrequencyColumns = {
    "Het obs",       "Het exp",     "Het RD",          "ShannonID",           "Analys.Chrom.",
    "Effect.Chrom.", "Num.Alleles", "Max.obs.Alleles", "SMM Exp.Num.Alleles", "IAN Exp.Num.Alleles",
    "Hs Nei",        "Fis,Pop"};

struct RoundTrip {
  const char* dataSet;
  const char* loci;  // loci= word for the two-row file
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.dataSet; }

class WrittenFilesReadBack : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(WrittenFilesReadBack, GiveTheOriginalResults) {
  const std::string set = GetParam().dataSet;
  qvltest::TempDir dir;
  // Works on a copy in a temporary folder, because the result folder is created beside the data
  // file.
  qvltest::WriteFile(dir.file(set), qvltest::ReadFile(qvltest::ExamplePath(set)));
  qvltest::RunResult run = qvltest::RunQvl(RunArgs(set), dir.path());
  // A completed command-line run ends with status 1, not 0.
  ASSERT_EQ(run.status, 1) << run.output;
  // The folder name is the data file's name with a suffix, so the copies below need names of their
  // own to keep the three result sets apart.
  const std::string original = dir.file(set + "_QVLresult00/");
  const std::string formats = original + "Formats&Data/";
  qvltest::WriteFile(dir.file("copy.gen"), qvltest::ReadFile(formats + "Genepop.gen"));
  qvltest::WriteFile(dir.file("copy.str"), qvltest::ReadFile(formats + set + ".struct"));

  // No format is named here, so this run also relies on the Genepop file being recognised by its
  // content.
  run = qvltest::RunQvl(RunArgs("copy.gen"), dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Read as a Genepop file"), std::string::npos) << run.output;
  std::vector<std::string> args = RunArgs("copy.str");
  // The two-row file carries no locus names to count, so the number of loci is given; poplabel=3
  // has the population taken from the label.
  for (const char* word : {"-informat", "structure", GetParam().loci, "poplabel=3"}) args.push_back(word);
  run = qvltest::RunQvl(args, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Read as a Structure file: 2 row(s) per individual"), std::string::npos) << run.output;

  const std::string fromGenepop = dir.file("copy.gen_QVLresult00/");
  const std::string fromStructure = dir.file("copy.str_QVLresult00/");
  for (const char* file : kFrequencyFiles) {
    const std::vector<std::string> expected = Values(original + file);
    // Without this, files that hold no values would compare equal and the test would pass on
    // nothing.
    ASSERT_FALSE(expected.empty()) << file;
    EXPECT_EQ(Values(fromGenepop + file), expected) << file << " from the Genepop file";
    EXPECT_EQ(Values(fromStructure + file), expected) << file << " from the two-row file";
  }
  const std::vector<std::string> summary = SummaryColumns(original + "Summary.xls", kFrequencyColumns);
  ASSERT_GT(summary.size(), 100u);
  EXPECT_EQ(SummaryColumns(fromGenepop + "Summary.xls", kFrequencyColumns), summary);
  EXPECT_EQ(SummaryColumns(fromStructure + "Summary.xls", kFrequencyColumns), summary);
  for (const char* file : kSizeFiles) {
    const std::vector<std::string> expected = Values(original + file);
    EXPECT_EQ(Values(fromStructure + file), expected) << file << " from the two-row file";
    // The indices are not the sizes: the size-based results differ.
    EXPECT_NE(Values(fromGenepop + file), expected) << file << " from the Genepop file";
  }
}

INSTANTIATE_TEST_SUITE_P(ExampleData, WrittenFilesReadBack,
                         ::testing::Values(RoundTrip{"nancycats.dat", "loci=9"},
                                           RoundTrip{"swallowtails.dat", "loci=10"}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) {
                           // Test names may not contain a dot, so "nancycats.dat" is cut to
                           // "nancycats".
                           const std::string name = info.param.dataSet;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
