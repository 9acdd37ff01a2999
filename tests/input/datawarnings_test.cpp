// Likely mistakes in a data file: the check accepts the file and reads it
// by its rules, and collects one warning per mistake with its line number.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "inputtest.h"
#include "testsupport.h"

namespace {

using namespace std::string_literals;

// Feeds small data files, built as strings from a shared header and a few rows, through
// inputtest::LoadText and compares the collected warnings with the exact texts expected. Each
// entry of the table becomes one parameterized test, which needs the check to pass before it looks
// at the read status and the warning list. Separate tests load further texts to see that the data
// model still follows the file, and drive Print directly on a qvl::DataWarnings object without a
// file. The tests share constants only; what they load or collect is their own.
struct WarningCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string text;                   // the whole data file
  std::vector<std::string> warnings;  // every warning, in line order
};

const std::string kHeader1 = "1\t\t\t\t\n\t\t\tL1\tL2\n";            // one column, two loci
// Two columns per locus make 3 + 2 * 2 = 7 fields in a complete row.
const std::string kHeader2 = "2\t\t\t\t\t\t\n\t\t\tA\tA2\tB\tB2\n";  // two columns, two loci
const char* kBlankTail = " holds a blank (fields are separated by tabs)";

const WarningCase kCases[] = {
    {"CleanFileHasNone", kHeader1 + "P01\td\t1\t120\t?\nP01\td\t1\t\t88\nP02\td\t1\t122\t?\n", {}},
    {"BlankInsteadOfTab",
     kHeader1 + "P01\td\t1\t120\t88\nP02 d\t1\t120\t88\n",
     {std::string("line 4: the population name \"P02 d\"") + kBlankTail,
      "line 4: the line has 4 fields, but 2 loci need 5; the alleles of the missing fields are read as missing"}},
    {"BlankInAlleleFieldAndMore",
     kHeader1 + "P01\td\t1\t 120\t88 \n",
     {std::string("line 3: field 4 \" 120\"") + kBlankTail + ", and 1 more field of the line too"}},
    {"SplitPopulation",
     kHeader1 + "P01\td\t1\t1\t1\nP01\td\t1\t1\t1\nP0l\td\t1\t1\t1\nP01\td\t1\t1\t1\nP02\td\t1\t1\t1\n"
                "P01\td\t1\t1\t1\n",
     {"line 6: population \"P01\" is split into 3 runs of lines (lines 3-4, 6 and 8); each run is read as a "
      "population of its own"}},
    {"AlleleTextNotANumber",
     kHeader1 + "P01\td\t1\t12O\t?\nP01\td\t1\t?\t?\nP02\td\t1\tx\tO12\n",
     {"line 3: locus 1: the allele \"12O\" is no number and not the missing marker \"?\"; read as 12",
      "line 5: locus 2: the allele \"O12\" is no number and not the missing marker \"?\"; read as missing",
      "line 5: locus 1: the allele \"x\" is no number and not the missing marker \"?\"; read as missing"}},
    {"TextWithDigitsIsNeverTheMarker",
     kHeader1 + "P01\td\t1\t12O\t120\n",
     {"line 3: locus 1: the allele \"12O\" is no number; read as 12"}},
    {"SignedNumbersAndEmptyFieldsAreFine", kHeader1 + "P01\td\t1\t-1\t+5\nP01\td\t1\t\t\n", {}},
    {"LineWithAFieldMissing",
     kHeader2 + "P01\td\t1\t120\t124\t88\t90\nP01\td\t1\t120\t124\t88\n",
     {"line 4: the line has 6 fields, but 2 loci need 7; the alleles of the missing fields are read as missing"}},
    // The only text without digits is the file's missing marker.
    {"SoleTextIsTheMarker", kHeader2 + "P01\td\t1\t120\t124\t88\tx\n", {}},
    {"SecondColumnLocus2",
     kHeader2 + "P01\td\t1\t?\t?\t88\tx\n",
     {"line 3: locus 2: the allele \"x\" is no number and not the missing marker \"?\"; read as missing"}},
    {"NamesAlike",
     kHeader1 + "A\td\t1\t1\t1\nA \td\t1\t1\t1\na\td\t1\t1\t1\nB\td\t1\t1\t1\n",
     {std::string("line 4: the population name \"A \"") + kBlankTail,
      "line 4: the population names \"A\" (line 3), \"A \" (line 4) and \"a\" (line 5) differ only in leading or "
      "trailing blanks or in case; they are different populations, but their rows look alike in the result tables"}},
    {"NamesAlikeAndSplitTogether",
     kHeader1 + "Pop1\td\t1\t1\t1\npop1\td\t1\t1\t1\nPop1\td\t1\t1\t1\n",
     {"line 4: the population names \"Pop1\" (line 3) and \"pop1\" (line 4) differ only in leading or trailing "
      "blanks or in case; they are different populations, but their rows look alike in the result tables",
      "line 5: population \"Pop1\" is split into 2 runs of lines (lines 3 and 5); each run is read as a population "
      "of its own"}},
    {"ControlCharactersKept",
     kHeader1 + "\x1b[1mX\td\t1\t1\t1\n\x1b[1mx\td\t1\t1\t1\n",
     {"line 4: the population names \"\x1b[1mX\" (line 3) and \"\x1b[1mx\" (line 4) differ only in leading or "
      "trailing blanks or in case; they are different populations, but their rows look alike in the result tables"}},
    {"ByteOrderMarkSkipped",
     "\xEF\xBB\xBF" + kHeader1 + "P01\td\t1\t1\t1\n",
     {"line 1: the file begins with a UTF-8 byte-order mark, which is skipped"}},
    {"ZeroByteInNames",
     kHeader1 + "AB\0X\td\t1\t1\t1\nAB\0X\td\t1\t1\t1\nAB\0Y\td\t1\t1\t1\n"s,
     {"line 3: the population name holds a zero byte, kept as \\x00: \"AB\\x00X\"",
      "line 5: the population name holds a zero byte, kept as \\x00: \"AB\\x00Y\""}},
};

// GoogleTest finds this overload through the namespace of WarningCase and shows the case name in
// failure messages instead of the object's raw bytes.
void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class DataWarningsOfFile : public ::testing::TestWithParam<WarningCase> {};

TEST_P(DataWarningsOfFile, WarnsWithLineNumbers) {
  const WarningCase& c = GetParam();
  auto loaded = inputtest::LoadText(c.text);
  // A refused file ends the test here, whereas a failed read below still lets the warnings be
  // compared.
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0) << loaded.output;
  // Compares the whole list, so a surplus, missing or reordered warning fails too, and an empty
  // list demands that there be none.
  EXPECT_EQ(loaded.obj->Warnings.Lines(), c.warnings);
  EXPECT_EQ(loaded.output.find("Warning"), std::string::npos) << "warnings belong on standard error";
}

INSTANTIATE_TEST_SUITE_P(Cases, DataWarningsOfFile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WarningCase>& info) { return info.param.name; });

// The reading rules stay: a split population is two populations, "12O" is 12.
TEST(DataWarnings, TheFileIsReadAsItStands) {
  auto loaded = inputtest::LoadText(kHeader1 + "P01\td\t1\t12O\t?\nP02\td\t1\t1\t1\nP01\td\t1\t1\t1\n");
  ASSERT_EQ(loaded.check, 0);
  // P01, P02 and P01 again are three runs and so three populations; the third keeps the name P01.
  EXPECT_EQ(loaded.obj->PopulationCount, 3);
  EXPECT_EQ(loaded.obj->DataSet->GetPopName(3), std::string("P01"));
  EXPECT_EQ(loaded.obj->Warnings.size(), 2u);
}

// A zero byte no longer ends a population name, and a byte-order mark is
// no part of the first line.
TEST(DataWarnings, ZeroBytesAndByteOrderMarkKeepTheData) {
  // The s suffix keeps the literal's full length; as a plain C string it would end at the first
  // zero byte, right after "AB".
  auto loaded = inputtest::LoadText(kHeader1 + "AB\0X\td\t1\t1\t1\nAB\0Y\td\t1\t1\t1\n"s);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  ASSERT_EQ(loaded.read, 0) << loaded.output;
  // The name is seven characters long: the single zero byte has become the four visible characters
  // \x00.
  EXPECT_EQ(loaded.obj->DataSet->GetPopName(1), "AB\\x00X");
  EXPECT_EQ(loaded.obj->DataSet->GetPopName(2), "AB\\x00Y");
  // The mark stays a literal of its own: a hex escape takes in every hex digit that follows, so a
  // "1" written directly after \xBF would become part of it.
  auto marked = inputtest::LoadText("\xEF\xBB\xBF" + kHeader1 + "P01\td\t1\t120\t88\n");
  ASSERT_EQ(marked.check, 0) << marked.output;
  ASSERT_EQ(marked.read, 0) << marked.output;
  EXPECT_EQ(marked.obj->LociCount, 2);
  EXPECT_EQ(marked.obj->DataSet->GetPopName(1), "P01");
}

// The console shows a heading, at most 20 warnings and the number of the
// rest; standard output stays as it was.
TEST(DataWarnings, ConsoleShowsTwentyAndCountsTheRest) {
  qvl::DataWarnings warnings;
  for (long line = 30; line > 5; --line) warnings.Add(line, "w" + std::to_string(line));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The name is split because "f" is a hex digit and would otherwise be taken into the \x1b
  // escape. The heading must show that control character as visible text.
  warnings.Print(
      "my\x1b"
      "file.dat");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::string expected = "\nWarning: 25 possible mistakes in data file \"my\\x1bfile.dat\" (read as it stands):\n";
  for (long line = 6; line <= 25; ++line)
    expected += "  line " + std::to_string(line) + ": w" + std::to_string(line) + "\n";
  expected += "  ... and 5 more (all of them are in Warnings.txt of the result folder)\n";
  EXPECT_EQ(err, expected);

  // With nothing collected, even the heading must be left out.
  qvl::DataWarnings none;
  testing::internal::CaptureStderr();
  none.Print("x.dat");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
