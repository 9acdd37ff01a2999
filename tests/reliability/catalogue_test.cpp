// The catalogue of bad and odd input files. Every file is run through every
// analysis; each case states whether the file is rejected (exit status 255,
// a message naming the file and, where it helps, the line and field),
// accepted (exit status 1, a result folder with its run log ending
// "Run completed") or accepted with an analysis refused (exit status 255,
// its message, the other analyses' step lines and a run log ending
// "Run incomplete"). In every case
// the run must end normally (no crash, no sanitizer report, no runaway
// loop) and write nothing outside its own result folder.
//
// Cases with an IM locus information file run a good data file with "-fim"
// and that file: a file that cannot be used is reported, the run goes on
// without it, and the command line ends with status 255.
//
// In every case the console output holds no control character but line
// ends and tabs: names from the data are shown in an escaped form.
//
// The fixtures are in tests/data/reliability/; the big ones are generated
// here into the run folder.
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "sandbox.h"
#include "testsupport.h"

namespace {

enum Kind { kRejected, kAccepted, kIncomplete };

const std::string kHeader = "2\t\t\t.\t.\t.\t.\n\t\t\tL1\tL1b\tL2\tL2b\n";
const std::string kRows = "A\td\t1\t120\t124\t88\t90\nA\td\t1\t122\t120\t90\t92\nB\td\t2\t120\t120\t88\t88\n";

// A data line of exactly `bytes` bytes before its line end.
std::string LineOf(std::size_t bytes) {
  std::string line = "A\td\t1\t120\t124\t88\t90\t";
  line.append(bytes - line.size(), 'x');
  return line;
}

// A file whose loci need a wider line than one read window allows.
std::string TooManyLoci() {
  const int loci = 25000;
  std::string format = "2\t\t";
  std::string names = "\t\t";
  std::string row = "A\td\t1";
  for (int l = 0; l < loci; ++l) {
    format += "\t.\t.";
    names += "\ta\tb";
    row += "\t1\t2";
  }
  return format + "\n" + names + "\n" + row + "\n" + row + "\n";
}

// Many loci that still fit the window (two individuals in two populations).
std::string ManyLociInWindow() {
  const int loci = 4000;
  std::string format = "2\t\t";
  std::string names = "\t\t";
  std::string rowA = "A\td\t1";
  std::string rowB = "B\td\t2";
  for (int l = 0; l < loci; ++l) {
    format += "\t.\t.";
    names += "\tL" + std::to_string(l) + "\tb";
    rowA += "\t" + std::to_string(100 + l % 7) + "\t" + std::to_string(100 + l % 3);
    rowB += "\t" + std::to_string(100 + l % 5) + "\t102";
  }
  return format + "\n" + names + "\n" + rowA + "\n" + rowA + "\n" + rowB + "\n" + rowB + "\n";
}

std::string LongDataLine() { return kHeader + kRows + LineOf(200000) + "\n" + kRows; }
std::string LongestDataLine() { return kHeader + kRows + LineOf(199999) + "\n" + kRows; }
std::string LongFormatLine() { return "2\t\t\t" + std::string(250000, '.') + "\n\t\t\tL1\tL1b\n" + kRows; }
std::string LongLastLineWithoutEnd() { return kHeader + kRows + LineOf(200500); }

// More populations than IM pair files are written for: 448 populations make
// 100,128 pairs (one haploid-typed individual each, one locus).
std::string TooManyIMPairs() {
  std::string text = "1\t\t\t.\n\t\t\tL1\n";
  for (int p = 0; p < 448; ++p) text += "P" + std::to_string(p) + "\td\t1\t" + std::to_string(100 + p % 5) + "\n";
  return text;
}

// Four megabytes of zero bytes (a file cut short by a full disk, or made
// with truncate): told apart from Genepop and Structure by its start.
std::string ZeroBytes() { return std::string(std::size_t{4} << 20, '\0'); }

struct Case {
  const char* file;
  Kind kind;
  // For rejected files: what the message says after the file name; with an
  // IM file: a part of its message; for incomplete runs: the message of the
  // refused analysis.
  const char* message;
  // Generates the file instead of copying a fixture.
  std::string (*make)() = nullptr;
  // The IM locus information file: a fixture; an absolute path taken as it
  // is; or kIMFolder, kIMMissing, kIMLongName.
  const char* im = nullptr;
  // For incomplete runs: the step line of the refused analysis.
  const char* refusedStep = nullptr;
};

const char kIMFolder[] = "im_folder";
const char kIMMissing[] = "im_missing.txt";
const char kIMLongName[] = "im_long_name";
const char kIMData[] = "crlf.dat";

void PrintTo(const Case& c, std::ostream* os) { *os << c.file << (c.im ? std::string(" -fim ") + c.im : ""); }

// clang-format off
const Case kCases[] = {
    // ---- rejected: structure ----
    {"empty.dat", kRejected, ": the file is empty"},
    {"binary.dat", kRejected, ": line 1: the first character must be \"1\" or \"2\""},
    {"binary_digit.dat", kRejected, ": line 1: 1 fields give no locus column"},
    {"format_three.dat", kRejected, ": line 1: the first character must be \"1\" or \"2\""},
    {"no_line_end.dat", kRejected, ": line 1: no line end within the first 200000 bytes"},
    {"long_format_line.dat", kRejected, ": line 1: no line end within the first 200000 bytes", LongFormatLine},
    {"format_line_only.dat", kRejected, ": the file ends after line 1, before its first data line"},
    {"only_headers.dat", kRejected, ": the file ends after its 2 header lines, before its first data line"},
    {"only_headers_three.dat", kRejected, ": the file ends after its 3 header lines, before its first data line"},
    {"four_tab_lines.dat", kRejected, ": line 4: lines 3 and 4 both begin with a tab"},
    {"zero_loci.dat", kRejected, ": line 1: 3 fields give no locus column"},
    {"too_many_loci.dat", kRejected, ": line 1: 25000 loci are too many for one read window", TooManyLoci},
    {"long_data_line.dat", kRejected, ": line 6: the line is 200000 bytes or longer", LongDataLine},
    {"long_last_line.dat", kRejected, ": line 6: the line is 200000 bytes or longer", LongLastLineWithoutEnd},
    {"long_pop_name.dat", kRejected, ": line 3: field 1: population name of 120 characters (at most 99 allowed)"},
    {"long_locus_name.dat", kRejected, ": line 2: field 4: locus name of 150 characters (at most 99 allowed)"},
    // ---- rejected: numbers that do not fit their fields ----
    {"allele_over_32bit.dat", kRejected, ": line 5: field 5: allele size \"4294967296\" of locus 1 does not fit in 32 bits"},
    {"allele_int_min.dat", kRejected, ": line 4: field 5: allele size \"-2147483649\" of locus 1 does not fit in 32 bits"},
    {"allele_over_long.dat", kRejected, ": line 7: field 7: allele size \"-99999999999999999999999\" of locus 2 does not fit in 32 bits"},
    {"group_over_30bit.dat", kRejected, ": line 3: field 3: group number \"1073741824\" does not fit"},
    {"group_negative_over.dat", kRejected, ": line 6: field 3: group number \"-1073741825\" does not fit"},
    {"group_over_long.dat", kRejected, ": line 8: field 3: group number \"123456789012345678901234...\" does not fit"},
    {"repeat_over_32bit.dat", kRejected, ": line 1: field 6: repeat length \"8589934592\" of locus 2 does not fit in 32 bits"},
    // ---- rejected: wide text encodings ----
    {"utf16le.dat", kRejected, ": the file is UTF-16 (little-endian) text, not plain text: save it as plain text"},
    {"utf16le_bom.dat", kRejected, ": the file is UTF-16 (little-endian) text"},
    {"utf16be.dat", kRejected, ": the file is UTF-16 (big-endian) text"},
    {"utf16be_bom.dat", kRejected, ": the file is UTF-16 (big-endian) text"},
    {"utf32le_bom.dat", kRejected, ": the file is UTF-32 (little-endian) text"},
    {"utf32be.dat", kRejected, ": the file is UTF-32 (big-endian) text"},
    // ---- rejected: an individual where the locus-name line should be ----
    {"first_pop_unnamed.dat", kRejected, ": line 3: this line, read as the locus-name line, holds a population name, ploidy mark or group number and numbers as locus names"},
    {"no_name_line.dat", kRejected, ": line 2: this line, read as the locus-name line, holds a population name"},
    // ---- an IM locus information file that cannot be used ----
    {kIMData, kRejected, "Error in IM locus information file: line 3: field 6: the value \"nan\" is not a decimal number", nullptr, "im_nan.txt"},
    {kIMData, kRejected, "Error in IM locus information file: line 4: field 4: the value \"-inf\"", nullptr, "im_inf.txt"},
    {kIMData, kRejected, "Error in IM locus information file: line 4: field 6: the value \"2e-4xyz\"", nullptr, "im_garbage.txt"},
    {kIMData, kRejected, "Error in IM locus information file: the file is UTF-16 (little-endian) text", nullptr, "im_utf16.txt"},
    {kIMData, kRejected, "as IM-Format-Helper-File!\nit is not a regular file (a device or a pipe)\n", nullptr, "/dev/urandom"},
    {kIMData, kRejected, "as IM-Format-Helper-File!\nit is a folder, not a file\n", nullptr, kIMFolder},
    {kIMData, kRejected, "Can't open 'im_missing.txt' as IM-Format-Helper-File!\nNo such file or directory\n", nullptr, kIMMissing},
    {kIMData, kRejected, "as IM-Format-Helper-File!\nFile name too long\n", nullptr, kIMLongName},
    // ---- accepted: line ends ----
    {"cr_only.dat", kAccepted, nullptr},
    {"crlf.dat", kAccepted, nullptr},
    {"mixed_line_ends.dat", kAccepted, nullptr},
    {"no_final_line_end.dat", kAccepted, nullptr},
    {"crlf_no_final_line_end.dat", kAccepted, nullptr},
    {"dos_eof.dat", kAccepted, nullptr},
    {"blank_lines.dat", kAccepted, nullptr},
    // ---- accepted: odd lines and fields ----
    {"longest_data_line.dat", kAccepted, nullptr, LongestDataLine},
    {"many_loci.dat", kAccepted, nullptr, ManyLociInWindow},
    {"short_lines.dat", kAccepted, nullptr},
    {"long_lines.dat", kAccepted, nullptr},
    {"trailing_tabs.dat", kAccepted, nullptr},
    {"few_names.dat", kAccepted, nullptr},
    {"nul_bytes.dat", kAccepted, nullptr},
    {"utf8_bom.dat", kAccepted, nullptr},
    {"nul_pop_names.dat", kAccepted, nullptr},
    {"text_alleles.dat", kAccepted, nullptr},
    {"group_text.dat", kAccepted, nullptr},
    {"repeat_text.dat", kAccepted, nullptr},
    {"three_header_lines.dat", kAccepted, nullptr},
    {"one_column.dat", kAccepted, nullptr},
    // ---- accepted: numbers at the edges of their fields ----
    {"bounds_32bit.dat", kAccepted, nullptr},
    {"huge_alleles.dat", kAccepted, nullptr},
    {"negative_groups.dat", kAccepted, nullptr},
    {"negative_alleles.dat", kAccepted, nullptr},
    {"many_alleles.dat", kAccepted, nullptr},
    // ---- accepted: odd data sets ----
    {"one_individual_pop.dat", kAccepted, nullptr},
    {"one_individual_total.dat", kAccepted, nullptr},
    {"one_population.dat", kAccepted, nullptr},
    {"one_locus.dat", kAccepted, nullptr},
    {"untyped_locus.dat", kAccepted, nullptr},
    {"untyped_population.dat", kAccepted, nullptr},
    {"all_untyped.dat", kAccepted, nullptr},
    {"monomorphic.dat", kAccepted, nullptr},
    {"all_haploid.dat", kAccepted, nullptr},
    {"repeated_pop_names.dat", kAccepted, nullptr},
    // ---- accepted: names ----
    {"name_99_chars.dat", kAccepted, nullptr},
    {"pop_names_paths.dat", kAccepted, nullptr},
    {"pop_names_odd.dat", kAccepted, nullptr},
    {"pop_names_reserved.dat", kAccepted, nullptr},
    {"pop_names_bad_utf8.dat", kAccepted, nullptr},
    // ---- accepted, one analysis refused ----
    {"im_pairs.dat", kIncomplete,
     "448 populations make 100128 IM pair files, more than the 100000 allowed: no IM files are written",
     TooManyIMPairs, nullptr, "Create IM-formated population pair files"},
    {"pop_names_alike.dat", kAccepted, nullptr},
    {"numeric_locus_names.dat", kAccepted, nullptr},
    // ---- accepted: a good IM locus information file ----
    {kIMData, kAccepted, nullptr, nullptr, "im_good.txt"},
    // ---- Genepop and Structure files ----
    {"genepop_bad_width.gen", kRejected, ": line 5: genotype \"03045\" of 5 digits: expected 4 or 6"},
    {"genepop_locus_count.gen", kRejected, ": line 6: 1 genotypes, but line 4 has 2 (one per locus)"},
    {"genepop_no_pop.gen", kRejected, ": no \"Pop\" line"},
    {"genepop_text_genotype.gen", kRejected, ": line 4: \"03o4\" where a genotype of digits must stand"},
    {"structure_odd_rows.str", kRejected, ": line 4: 3 data rows: with two rows per individual their number must be even"},
    {"structure_text_allele.str", kRejected, ": line 3: field 4: \"12O\" where an allele must stand"},
    {"structure_field_count.str", kRejected, ": line 3: 5 fields, but line 2 has 6"},
    {"genepop_small.gen", kAccepted, nullptr},
    {"structure_small.str", kAccepted, nullptr},
    {"genepop_name_comes_back.gen", kAccepted, nullptr},
    {"zero_bytes.gen", kRejected, ": line 1: the first character must be \"1\" or \"2\"", ZeroBytes},
};
// clang-format on

// Files outside the sandbox that the population names of
// pop_names_paths.dat would make if they were used as paths.
std::vector<std::string> EscapedFiles() {
  std::vector<std::string> found;
  for (const char* pattern : {"/tmp/qvl_escape*", "/tmp/qvl_abs*"}) {
    glob_t g{};
    if (glob(pattern, 0, nullptr, &g) == 0)
      for (std::size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
    globfree(&g);
  }
  return found;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& s : items) text += "  " + s + "\n";
  return text;
}

// The step lines of the run log of a run with every analysis, in order.
const char* const kStepLines[] = {"Count Allels...",           "Make Overview...",
                                  "Generate Errorreport...",   "Create tabular result files...",
                                  "Make Group results...",     "Make Genepop files...",
                                  "Create msvar/beaumont ...", "Create Arlequin ...",
                                  "Create Migrate/LAMARC ...", "Create IM-formated population pair files",
                                  "Calculate Distances...",    "Calculate Individual Distances...",
                                  "Do some F-statistics...",   "Calculate heterosygosity range as a sampling artefact"};

class Catalogue : public ::testing::TestWithParam<Case> {};

TEST_P(Catalogue, EndsAsExpected) {
  const Case& c = GetParam();
  qvlrel::PrepareChildRuns();
  qvlrel::Sandbox box;
  if (c.make != nullptr)
    qvltest::WriteFile(box.file(c.file), c.make());
  else
    box.CopyFixture(c.file);
  const std::vector<std::string> fixturesBefore = qvlrel::ListFolder(qvltest::DataPath("reliability"));

  std::vector<std::string> args = qvlrel::AllAnalyses(c.file);
  std::string im;  // the IM file as it is named in the run folder
  if (c.im != nullptr) {
    im = c.im;
    if (im == kIMFolder)
      mkdir(box.file(im).c_str(), 0755);
    else if (im == kIMLongName)
      im = std::string(300, 'i') + ".txt";  // longer than a file name may be
    else if (im != kIMMissing && im[0] != '/')
      box.CopyFixture(im);
    args.insert(args.end(), {"-fim", im});
  }

  const qvltest::RunResult run = qvltest::RunQvl(args, box.run());

  // -1: a signal (sanitizer abort, CPU-time limit, crash).
  EXPECT_EQ(run.status, c.kind == kAccepted ? 1 : 255) << "output:\n" << run.output;
  for (char ch : run.output) {
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 0x20 && ch != '\n' && ch != '\t') || byte == 0x7f) {
      ADD_FAILURE() << "a raw control character " << static_cast<int>(byte) << " on the console:\n" << run.output;
      break;
    }
  }
  const std::string resultFolder = std::string(c.file) + "_QVLresult00";
  if (c.im != nullptr && c.kind == kRejected) {
    EXPECT_NE(run.output.find(c.message), std::string::npos) << "expected: " << c.message << "\noutput:\n"
                                                             << run.output;
  }
  if (c.kind == kRejected && c.im == nullptr) {
    const std::string expected = std::string("Error in data file \"") + c.file + "\"" + c.message;
    EXPECT_NE(run.output.find(expected), std::string::npos) << "expected: " << expected << "\noutput:\n" << run.output;
    EXPECT_FALSE(qvltest::FileExists(box.file(resultFolder))) << "a rejected file left a result folder";
  } else {
    EXPECT_EQ(run.output.find("Error in data file"), std::string::npos) << run.output;
    // The run log holds the step line of every analysis, in pipeline order:
    // no analysis ended the run early.
    const std::string log = qvltest::ReadFile(box.file(resultFolder + "/QVL.log"));
    std::size_t at = 0;
    for (const char* step : kStepLines) {
      const std::size_t found = log.find(step, at);
      if (c.refusedStep != nullptr && std::string(step) == c.refusedStep) {
        EXPECT_EQ(found, std::string::npos) << "a step line of the refused analysis:\n" << log;
        continue;
      }
      EXPECT_NE(found, std::string::npos) << "no step line \"" << step << "\" (in order) in the run log:\n" << log;
      if (found != std::string::npos) at = found;
    }
    // The end line: completed, or incomplete with the refused analysis.
    const std::size_t endLine = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    const std::string end = endLine == std::string::npos ? log : log.substr(endLine + 1);
    if (c.kind == kAccepted) {
      EXPECT_EQ(end, "Run completed\n") << log;
    } else {
      EXPECT_EQ(end.rfind("Run incomplete", 0), 0u) << log;
      if (c.im != nullptr) {
        EXPECT_NE(end.find("; not used: " + im), std::string::npos) << log;
      }
      EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
  }
  // Nothing outside the run's own result folder, nothing in the fixtures.
  const std::vector<std::string> stray = box.StrayPaths({c.file}, {resultFolder, im});
  EXPECT_TRUE(stray.empty()) << "written outside the result folder:\n" << Joined(stray);
  EXPECT_EQ(qvlrel::ListFolder(qvltest::DataPath("reliability")), fixturesBefore);
  const std::vector<std::string> escaped = EscapedFiles();
  EXPECT_TRUE(escaped.empty()) << "written outside the result folder:\n" << Joined(escaped);
  // Removed again, so that the next run can notice them anew.
  for (const std::string& f : escaped) std::remove(f.c_str());
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.im ? info.param.im : info.param.file;
  if (!name.empty() && name[0] == '/') name = name.substr(name.rfind('/') + 1);
  return (info.param.im ? "im_" : "") + name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(BadInput, Catalogue, ::testing::ValuesIn(kCases), CaseName);

// Every fixture in the folder is a case of the table (a fixture without a
// case would never be run).
TEST(CatalogueTable, CoversEveryFixture) {
  for (const std::string& name : qvlrel::ListFolder(qvltest::DataPath("reliability"))) {
    const bool data = name.size() >= 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
    const bool imFile = name.compare(0, 3, "im_") == 0;
    if (!data && !imFile) continue;
    bool listed = false;
    for (const Case& c : kCases)
      if ((data && name == c.file && c.make == nullptr) || (imFile && c.im != nullptr && name == c.im)) listed = true;
    EXPECT_TRUE(listed) << name << " has no case";
  }
}

}  // namespace
