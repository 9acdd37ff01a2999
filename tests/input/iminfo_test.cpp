// The IM locus information file read into the loci of a loaded data set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/datafile.h"
#include "inputtest.h"
#include "testsupport.h"

namespace {

using inputtest::LoadFile;
using inputtest::ReadIM;
using inputtest::WithLineEnds;

// Checks how an IM text sets the mutation rate and inheritance scalar of each locus. Each test
// first loads a data file, because the loci to be filled belong to that data set, then passes text
// to ReadIM and compares its return code, 0 or -1. Values then collects one of the two kinds in
// locus order, so both can be compared as whole vectors. The numbers stay in the data set between
// reads: a successful read gives -1 to a locus without a value, while a refused file leaves what
// was there before.
std::vector<double> Values(AnalyseDataObj& obj, bool inheritance) {
  std::vector<double> values;
  // Loci are numbered from 1, so locus l ends up at values[l - 1].
  for (int l = 1; l <= obj.LociCount; ++l)
    values.push_back(inheritance ? obj.DataSet->AccessInheritanceScalar(l) : obj.DataSet->AccessMutationRate(l));
  return values;
}

TEST(IMInfo, LabelsCommasAndMissingFields) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");  // 2 loci, two columns
  ASSERT_EQ(loaded.check, 0);
  // Locus values start at field 4. With two columns per locus, locus 1 takes field 4 and locus 2
  // field 6, so the 9 in field 5 is ignored.
  const std::string im =
      "2\t\t\t\t\t\t\n"
      "\t\t\tLoc1\tLoc1b\tLoc2\tLoc2b\n"
      "mutation\t\t\t0,0005\t9\t?\n"
      "scalar\tx\ty\t1\t\t0,25\n"
      "\n";  // a blank last line changes nothing
  for (const char* end : {"\n", "\r\n", "\r"}) {
    auto& obj = *loaded.obj;
    // -7 occurs in no expected result, so neither the previous pass nor an untouched locus can
    // satisfy the checks; the -1 for "?" has to be written by the read.
    for (int l = 1; l <= 2; ++l) obj.DataSet->AccessMutationRate(l) = obj.DataSet->AccessInheritanceScalar(l) = -7;
    EXPECT_EQ(ReadIM(obj, WithLineEnds(im, end)), 0);
    EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0005, -1.0}));
    EXPECT_EQ(Values(obj, true), (std::vector<double>{1.0, 0.25}));
  }
}

TEST(IMInfo, LastLineOfAKindCountsAndEveryLineSetsEveryLocus) {
  auto loaded = LoadFile(qvltest::DataPath("input/threeheader.dat"), "threeheader.dat");  // 3 loci, one column
  ASSERT_EQ(loaded.check, 0);
  AnalyseDataObj& obj = *loaded.obj;
  const std::string im =
      "1\t\t\t4\t2\t3\n\t\t\t10\t\t-7\n\t\t\tA1\tA2\tA3\n"
      "m\t\t\t0,1\t0,2\t0,3\n"
      "i\t\t\t2\t2\t2\n"
      "m2\t\t\t0\t\t0.5";  // later mutation line, a missing last field, no final line end
  EXPECT_EQ(ReadIM(obj, im), 0);
  // The m2 line replaces the whole earlier line: its empty field 5 turns locus 2 into -1 instead
  // of keeping 0.2.
  EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0, -1.0, 0.5}));
  EXPECT_EQ(Values(obj, true), (std::vector<double>{2.0, 2.0, 2.0}));
  // The line stops after locus 1, so loci 2 and 3 become -1 and the 0.5 from the previous read is
  // gone.
  EXPECT_EQ(ReadIM(obj, "1\t\t\t\n\t\t\t\n\t\t\t\nm\t\t\t4e-4\n"), 0);
  EXPECT_EQ(Values(obj, false), (std::vector<double>{0.0004, -1.0, -1.0}));
}

TEST(IMInfo, FailuresLeaveTheValues) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");
  ASSERT_EQ(loaded.check, 0);
  AnalyseDataObj& obj = *loaded.obj;
  std::string output;
  EXPECT_EQ(ReadIM(obj, "", &output), -1);
  EXPECT_NE(output.find("Error in IM locus information file: the file is empty"), std::string::npos) << output;
  EXPECT_EQ(ReadIM(obj, "2\n\t\t\tL\nm\t\t\t1\n" + std::string(qvl::kReadWindow, 'm') + "\n", &output), -1);
  EXPECT_NE(output.find("Error in IM locus information file: line 4: the line is 200000 bytes or longer"),
            std::string::npos)
      << output;
  // The file is not used: the line before the long one changed nothing.
  EXPECT_EQ(Values(obj, false), (std::vector<double>{-1.0, -1.0}));
  EXPECT_EQ(Values(obj, true), (std::vector<double>{-1.0, -1.0}));
  // A header only: nothing set, no failure.
  EXPECT_EQ(ReadIM(obj, "2\n\t\t\tL\n"), 0);
}

// Locus values must be numbers: "nan", "inf" and other text are reported
// with their line and field, and the file is not used; an empty field and
// "?" mean "not given".
TEST(IMInfo, ValuesThatAreNoNumbers) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");  // 2 loci, two columns
  ASSERT_EQ(loaded.check, 0);
  AnalyseDataObj& obj = *loaded.obj;
  const std::string header = "2\t\t\t\t\t\t\n\t\t\tLoc1\tLoc1b\tLoc2\tLoc2b\n";
  // Several of these, such as "inf", "0x10" and the leading part of "1e", would get through a
  // plain strtod call, so the accepted syntax is narrower.
  const char* const refused[] = {"nan",  "NaN",   "inf",    "-inf", "infinity", "NA", "x", "1.5abc",
                                 "0x10", "1e999", "-1e400", "1e",   "1,5,0",    ".",  "-", "\x1b[2J"};
  for (const char* value : refused) {
    for (int l = 1; l <= 2; ++l) obj.DataSet->AccessMutationRate(l) = obj.DataSet->AccessInheritanceScalar(l) = 7;
    std::string output;
    const std::string im = header + "mut\t\t\t0,5\t\t0,25\ninh\t\t\t2\tx\t" + value + "\n";
    EXPECT_EQ(ReadIM(obj, im, &output), -1) << value;
    const std::string expected = "Error in IM locus information file: line 4: field 6: the value \"";
    EXPECT_NE(output.find(expected), std::string::npos) << value << "\n" << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << "a raw control character on the console";
    EXPECT_EQ(Values(obj, false), (std::vector<double>{7.0, 7.0})) << value;
    EXPECT_EQ(Values(obj, true), (std::vector<double>{7.0, 7.0})) << value;
  }
  const struct {
    const char* text;
    double value;
  } accepted[] = {{"", -1.0},    {"?", -1.0},      {" 0,5 ", 0.5}, {"4e-4", 0.0004}, {"-1", -1.0},
                  {"+2.5", 2.5}, {"1e-400", -1.0}, {"3.", 3.0},    {",5", 0.5}};
  for (const auto& a : accepted) {
    std::string output;
    // Fields 5 and 7 are the second columns of the two loci, so their text causes no failure.
    EXPECT_EQ(ReadIM(obj, header + "m\t\t\t1\tnot read\t" + a.text + "\tnan is not read either\n", &output), 0)
        << a.text << "\n"
        << output;
    EXPECT_EQ(Values(obj, false), (std::vector<double>{1.0, a.value})) << a.text;
  }
}

TEST(IMInfo, WideTextIsRefused) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");
  ASSERT_EQ(loaded.check, 0);
  std::string wide;
  // The braces build a two-character string, the character and a zero byte; parentheses would mean
  // c copies of '\0'. No byte order mark is put in front.
  for (char c : std::string("2\t\t\t\t\t\t\n\t\t\tL\tl\tM\tm\nm\t\t\t0,1\t\t0,2\n")) wide += std::string{c, '\0'};
  std::string output;
  EXPECT_EQ(ReadIM(*loaded.obj, wide, &output), -1);
  EXPECT_NE(output.find("Error in IM locus information file: the file is UTF-16 (little-endian) text, not plain "
                        "text: save it as plain text"),
            std::string::npos)
      << output;
  EXPECT_EQ(Values(*loaded.obj, false), (std::vector<double>{-1.0, -1.0}));
}

}  // namespace
