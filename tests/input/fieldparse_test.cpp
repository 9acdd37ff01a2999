// Field parsing of data lines: integer, group and real fields, and the
// allele fields of one- and two-column data lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "input/datafile.h"

namespace {

// Checks the field parsers first alone and then through the functions that store a data line. A
// parser gets its position by reference together with the end of the line, returns the value and
// moves the position behind the field and its tab, so repeated calls walk along a line. The
// storing tests set up a Datensatz with init and AddPopulation before passing it a line, and
// Stored turns the result into strings that can be compared.
struct IntCase {
  const char* line;  // the whole line; the field is the first one
  long value;
  bool overflow;
  std::size_t next;  // offset of the parse position afterwards
};

TEST(ParseIntField, TableOfFieldTexts) {
  // The offset includes the tab if there is one: "0" and a tab give 2, "007" at the line end gives
  // 3. A number outside 32 bits yields -1 and sets the flag, but its field is still skipped whole:
  // 30 digits and a tab give 31.
  const IntCase cases[] = {
      {"0\t9", 0, false, 2},
      {"?\t9", -1, false, 2},
      {"\t9", -1, false, 1},  // empty field
      {"-5\t9", -5, false, 3},
      {"12x\t9", 12, false, 4},
      {" 7", 7, false, 2},
      {"+3", 3, false, 2},
      {"007", 7, false, 3},
      {"-0", -1, false, 2},  // reads as 0 without beginning with "0"
      {"x12", -1, false, 3},
      {"2147483647", 2147483647L, false, 10},
      {"-2147483648", -2147483648L, false, 11},
      {"2147483648", -1, true, 10},
      {"-2147483649", -1, true, 11},
      {"123456789012345678901234567890\t1", -1, true, 31},
  };
  for (const IntCase& c : cases) {
    const char* pos = c.line;
    const char* end = c.line + std::strlen(c.line);
    bool overflow = false;
    EXPECT_EQ(qvl::ParseIntField(pos, end, overflow), c.value) << c.line;
    EXPECT_EQ(overflow, c.overflow) << c.line;
    EXPECT_EQ(static_cast<std::size_t>(pos - c.line), c.next) << c.line;
  }
}

TEST(ParseIntField, FieldBeyondTheLineEndIsMissing) {
  const char text[] = "5";
  const char* pos = text + 1;
  // Starts as true to show that the parser clears the flag itself, even when there is no field to
  // read.
  bool overflow = true;
  EXPECT_EQ(qvl::ParseIntField(pos, text + 1, overflow), -1);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(pos, text + 1);
}

TEST(ParseIntField, NeverReadsIntoTheNextLine) {
  // The last field of a line is empty; the next line's number must not be taken.
  const char text[] = "1\t\n 77";
  // The end lies before the line feed. Number parsing in the manner of strtol skips white space
  // including line feeds, so without this limit the second call would return 77.
  const char* end = text + 2;  // the line is "1\t"
  const char* pos = text;
  bool overflow = false;
  EXPECT_EQ(qvl::ParseIntField(pos, end, overflow), 1);
  EXPECT_EQ(qvl::ParseIntField(pos, end, overflow), -1);
}

TEST(ParseGroupField, TableOfFieldTexts) {
  // A missing group is 0, not -1. The limits are those of a 32-bit information word made of twice
  // the group plus 1 for haploid: 2 * 1073741823 + 1 = 2147483647, and 2 * -1073741824 =
  // -2147483648.
  const IntCase cases[] = {
      {"", 0, false, 0},
      {"\t", 0, false, 1},
      {"abc", 0, false, 3},
      {"3", 3, false, 1},
      {"-2\tx", -2, false, 3},
      {"0", 0, false, 1},
      {"1073741823", 1073741823L, false, 10},
      {"1073741824", 0, true, 10},
      {"-1073741824", -1073741824L, false, 11},
      {"-1073741825", 0, true, 11},
  };
  for (const IntCase& c : cases) {
    const char* pos = c.line;
    bool overflow = false;
    EXPECT_EQ(qvl::ParseGroupField(pos, c.line + std::strlen(c.line), overflow), c.value) << c.line;
    EXPECT_EQ(overflow, c.overflow) << c.line;
    EXPECT_EQ(static_cast<std::size_t>(pos - c.line), c.next) << c.line;
  }
}

TEST(ParseRealField, TableOfFieldTexts) {
  struct RealCase {
    const char* field;
    double value;
  };
  // Comma and point both work as decimal sign. Results that are not finite count as missing (-1),
  // while "0x10" stops at the x and gives 0.
  const RealCase cases[] = {
      {"0,005", 0.005}, {"0.25", 0.25},     {"1", 1.0},      {"0", 0.0},    {"?", -1.0},
      {"", -1.0},       {"2,5e-3", 0.0025}, {"-1,5", -1.5},  {".5", 0.5},   {"1,5x", 1.5},
      {"nan", -1.0},    {"inf", -1.0},      {"1e999", -1.0}, {"0x10", 0.0}, {"7e", 7.0},
  };
  for (const RealCase& c : cases) {
    // The appended field lets the check of *pos show that the parser skipped the rest of its
    // field, such as the x of "1,5x".
    std::string line = std::string(c.field) + "\t3";
    const char* pos = line.c_str();
    EXPECT_DOUBLE_EQ(qvl::ParseRealField(pos, line.c_str() + line.size()), c.value) << c.field;
    EXPECT_EQ(*pos, '3') << c.field;
  }
}

// Collects the (allele, info) pairs stored in population 1 of every locus.
std::vector<std::string> Stored(const Datensatz& data) {
  std::vector<std::string> stored;
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
    std::string entry;
    const LociObj& locus = data.Locus(l);
    // Chromosomes count from 0, loci and populations from 1.
    for (int k = 0; k < locus.GetAnzDatenChromosome(1); ++k) {
      if (k) entry += " ";
      entry += std::to_string(locus.GetDataChromosom(1, k)) + "/" + std::to_string(locus.GetInfoChromosom(1, k));
    }
    stored.push_back(entry);
  }
  return stored;
}

TEST(GetOneCData, OneFieldPerLocusUpToTheLineEnd) {
  Datensatz data;
  data.init(8);
  data.AddPopulation("A", 4);
  // Six fields stand before the line end, so loci 7 and 8 are stored as missing and the 99 of the
  // next line is not taken.
  char line[] = "120\t\t?\t0\t-5\t12x\r\n99";
  EXPECT_EQ(GetOneCData(&data, 8, line, 7, 1), 0);
  EXPECT_EQ(Stored(data), (std::vector<std::string>{"120/7", "-1/7", "-1/7", "0/7", "-5/7", "12/7", "-1/7", "-1/7"}));
}

TEST(GetTwoCData, LineEndingAfterTheFirstAlleleOfTheLastLocus) {
  Datensatz data;
  data.init(3);
  data.AddPopulation("A", 4);
  // Locus 3 gets 130 and a missing second allele; 140 belongs to the next line.
  char line[] = "120\t124\t\t90\t130\n140";
  EXPECT_EQ(GetTwoCData(&data, 3, line, 0, 1), 0);
  EXPECT_EQ(Stored(data), (std::vector<std::string>{"120/0 124/0", "-1/0 90/0", "130/0 -1/0"}));
}

TEST(GetTwoCData, SpanFormIgnoresExtraFieldsAndZeroBytes) {
  Datensatz data;
  data.init(1);
  data.AddPopulation("A", 4);
  // An octal escape takes at most three digits, so this is a zero byte followed by the character
  // 2.
  const char line[] = "1\0002\t5\t6\t7";  // a zero byte inside the first field
  // The end excludes the terminating zero that sizeof counts. The first field reads as 1, the
  // second as 5, and 6 and 7 are left over.
  GetTwoCData(&data, 1, line, line + sizeof line - 1, 2, 1);
  EXPECT_EQ(Stored(data), (std::vector<std::string>{"1/2 5/2"}));
}

}  // namespace
