// Every file the check rejects: its result, its message naming the file,
// line and reason, and no half-built data set.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "input/datafile.h"
#include "inputtest.h"
#include "testsupport.h"

namespace {

using inputtest::LoadText;

const std::string kHeader2 = "2\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n";  // two loci, two columns
const std::string kLine = "P\td\t1\t120\t124\t88\t90\n";

std::string Tabs(std::size_t n) { return std::string(n, '\t'); }

struct Rejection {
  const char* what;
  std::string content;
  int result;
  std::string message;  // expected part of the output
};

TEST(CheckRejects, TableOfRejectedFiles) {
  const std::string longName(100, 'n');
  const std::string name99(99, 'n');
  const Rejection cases[] = {
      {"empty file", "", qvl::kCheckEmpty, "Error in data file \"test.dat\": the file is empty\n"},
      {"first character 3", "3\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n" + kLine, qvl::kCheckFormat,
       "Error in data file \"test.dat\": line 1: the first character must be \"1\" or \"2\""},
      {"binary start", std::string("\0\x01\xff\n", 4) + kLine, qvl::kCheckFormat, "line 1: the first character"},
      {"first line without line end", "2\t\t\t\t\t\t", qvl::kCheckFormat, "Error to detect NEWLINE\n"},
      {"first line of 200000 bytes", "2" + Tabs(199999) + "\n" + kLine, qvl::kCheckFormat,
       "line 1: no line end within the first 200000 bytes"},
      {"lines 3 and 4 begin with a tab", kHeader2 + "\t\t\tx\n\t\t\ty\n" + kLine, qvl::kCheckHeader,
       "line 4: lines 3 and 4 both begin with a tab"},
      {"data line of 200000 bytes", kHeader2 + kLine + "P\td\t1\t" + std::string(200000 - 6, '7') + "\n" + kLine,
       qvl::kCheckLineTooLong, "line 4: the line is 200000 bytes or longer"},
      {"name line of 200000 bytes", "2\t\t\t\t\t\t\n\t\t\t" + std::string(199997, 'L') + "\n" + kLine,
       qvl::kCheckLineTooLong, "line 2: the line is 200000 bytes or longer"},
      {"last line of 200000 bytes without line end", kHeader2 + "P\td\t1\t" + std::string(200000 - 6, '7'),
       qvl::kCheckLineTooLong, "line 3: the line is 200000 bytes or longer"},
      {"population name of 100 characters", kHeader2 + kLine + longName + "\td\t1\t1\t2\t3\t4\n",
       qvl::kCheckNameTooLong, "line 4: field 1: population name of 100 characters (at most 99 allowed)"},
      {"locus name of 100 characters", "2\t\t\t\t\t\t\n\t\t\tA\ta\t" + longName + "\tb\n" + kLine,
       qvl::kCheckNameTooLong, "line 2: field 6: locus name of 100 characters"},
      {"locus name of 100 characters in the third header line",
       "1\t\t\t4\n\t\t\t2\n\t\t\t" + longName + "\r\n" + "P\td\t1\t120\n", qvl::kCheckNameTooLong,
       "line 3: field 4: locus name of 100 characters"},
      {"only the first line", "2\t\t\t\t\t\t\n", qvl::kCheckNoData, "the file ends after line 1"},
      {"only two header lines", kHeader2, qvl::kCheckNoData, "ends after its 2 header lines"},
      {"only three header lines", "1\t\t\t4\n\t\t\t2\n\t\t\tL", qvl::kCheckNoData, "ends after its 3 header lines"},
      {"header and blank lines", kHeader2 + "\n\r\n\n", qvl::kCheckNoData, "before its first data line"},
      {"too many loci for the window", "2" + Tabs(2 + 2 * 24973) + "\n\t\t\tL\n" + kLine, qvl::kCheckWindow,
       "!! FATAL-ERROR Can't read one line into memory !!"},
      {"allele beyond 32 bits", kHeader2 + kLine + "P\td\t1\t120\t2147483648\t88\t90\n", qvl::kCheckNumberRange,
       "line 4: field 5: allele size \"2147483648\" of locus 1 does not fit in 32 bits"},
      {"negative allele beyond 32 bits", kHeader2 + "P\td\t1\t120\t124\t88\t-99999999999999999999999999999\n",
       qvl::kCheckNumberRange, "line 3: field 7: allele size \"-99999999999999999999999...\" of locus 2"},
      {"group beyond 30 bits", kHeader2 + "P\th\t1073741824\t120\t124\t88\t90\n", qvl::kCheckNumberRange,
       "line 3: field 3: group number \"1073741824\" does not fit in 30 bits"},
      {"repeat length beyond 32 bits", "1\t\t\t4294967296\n\t\t\t2\n\t\t\tL\nP\td\t1\t120\n", qvl::kCheckNumberRange,
       "line 1: field 4: repeat length \"4294967296\" of locus 1 does not fit in 32 bits"},
      {"repeat rest beyond 32 bits", "2\t\t\t4\tx\t5\ty\n\t\t\t2\t\t-2147483649\t7\n\t\t\tL\tl\tM\tm\nP\td\t1\t120\n",
       qvl::kCheckNumberRange, "line 2: field 6: repeat rest \"-2147483649\" of locus 2"},
      {"no locus column", "2\t\t\n\t\t\n" + kLine, qvl::kCheckNoLoci, "line 1: 3 fields give no locus column"},
      {"a single field", "1\n\t\t\tL\nP\td\t1\t5\n", qvl::kCheckNoLoci, "line 1: 1 fields give no locus column"},
      // An individual read as the name line: the first individual has no
      // population name (its leading tab makes three header lines), or the
      // file has no name line at all.
      {"first individual without population name", kHeader2 + "\td\t1\t120\t124\t88\t90\n" + kLine, qvl::kCheckNameLine,
       "line 3: this line, read as the locus-name line, holds a population name, ploidy mark or "
       "group number and numbers as locus names: it looks like an individual"},
      {"no name line", "2\t\t\t\t\t\t\n" + kLine + kLine, qvl::kCheckNameLine,
       "line 2: this line, read as the locus-name line"},
      {"no name line, missing alleles", "2\t\t\t\t\t\t\nP\th\t\t120\t\t\t90\nP\td\t1\t120\t124\t88\t90\n",
       qvl::kCheckNameLine, "line 2: this line, read as the locus-name line"},
  };
  for (const Rejection& c : cases) {
    auto loaded = LoadText(c.content);
    EXPECT_EQ(loaded.check, c.result) << c.what << "\n" << loaded.output;
    EXPECT_NE(loaded.output.find(c.message), std::string::npos) << c.what << "\n" << loaded.output;
    EXPECT_NE(loaded.output.find("\nError in data file \"test.dat\": "), std::string::npos) << c.what;
    ASSERT_TRUE(loaded.obj->DataSet) << c.what;
    EXPECT_EQ(loaded.obj->DataSet->GetPopAnzahl(), 0) << c.what;
    EXPECT_EQ(loaded.read, 99) << c.what;
  }
}

TEST(CheckRejects, LimitsThemselvesAreAccepted) {
  const std::string name99(99, 'n');
  const std::string accepted[] = {
      kHeader2 + name99 + "\td\t1\t1\t2\t3\t4\n",
      "2\t\t\t\t\t\t\n\t\t\t" + name99 + "\t" + name99 + "\tB\tb\n" + kLine,
      // a data line of 199999 bytes (the padding is an ignored extra field)
      kHeader2 + kLine + "P\td\t1\t1\t2\t3\t4\t" + std::string(199999 - 14, 'x') + "\n" + kLine,
      kHeader2 + "P\td\t1073741823\t2147483647\t-2147483648\t88\t90\n",
      kHeader2 + "P\td\t-1073741824\t1\t2\t3\t4\n",
      // 24972 loci still fit one window
      "2" + Tabs(2 + 2 * 24972) + "\n\t\t\tL\n" + kLine,
      // a huge number in line 1 of a file with two header lines is only counted
      "2\t\t\t99999999999\t\t\t\n\t\t\tA\ta\tB\tb\n" + kLine,
      // numbers as locus names in a name line that begins with three tabs
      "2\t\t\t\t\t\t\n\t\t\t1\t2\t3\t4\n" + kLine,
      // a name line with text in a leading field but names that are not numbers
      "2\t\t\t\t\t\t\nx\t\t\tA\ta\tB\tb\n" + kLine,
  };
  for (const std::string& text : accepted) {
    auto loaded = LoadText(text);
    EXPECT_EQ(loaded.check, 0) << loaded.output;
    EXPECT_EQ(loaded.read, 0);
    EXPECT_GE(loaded.obj->PopulationCount, 1);
  }
}

// UTF-16 and UTF-32 text, with and without a byte-order mark, is rejected
// with a message that says to save the file as plain text.
TEST(CheckRejects, WideTextEncodings) {
  // The example file, each character widened to 2 or 4 bytes.
  const std::string text = kHeader2 + kLine + "Q\th\t2\t122\t\t90\t90\n";
  auto widen = [&text](int width, bool bigEndian) {
    std::string wide;
    for (char c : text) {
      std::string unit(static_cast<std::size_t>(width), '\0');
      unit[bigEndian ? unit.size() - 1 : 0] = c;
      wide += unit;
    }
    return wide;
  };
  const struct {
    std::string content;
    const char* encoding;
  } cases[] = {
      {widen(2, false), "UTF-16 (little-endian)"},
      {"\xff\xfe" + widen(2, false), "UTF-16 (little-endian)"},
      {widen(2, true), "UTF-16 (big-endian)"},
      {"\xfe\xff" + widen(2, true), "UTF-16 (big-endian)"},
      {widen(4, false), "UTF-32 (little-endian)"},
      {std::string("\xff\xfe\0\0", 4) + widen(4, false), "UTF-32 (little-endian)"},
      {widen(4, true), "UTF-32 (big-endian)"},
      {std::string("\0\0\xfe\xff", 4) + widen(4, true), "UTF-32 (big-endian)"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadText(c.content);
    EXPECT_EQ(loaded.check, qvl::kCheckEncoding) << c.encoding << "\n" << loaded.output;
    const std::string expected = std::string("Error in data file \"test.dat\": the file is ") + c.encoding +
                                 " text, not plain text: save it as plain text (ASCII or UTF-8) and load it again\n";
    EXPECT_NE(loaded.output.find(expected), std::string::npos) << loaded.output;
  }
  // Some zero bytes in 8-bit text are no wide encoding.
  std::string zeros = text;
  zeros[kHeader2.size() + 5] = '\0';
  zeros[kHeader2.size() + 12] = '\0';
  EXPECT_EQ(LoadText(zeros).check, 0);
}

TEST(CheckRejects, MessageNamesTheFileAsEntered) {
  auto loaded = LoadText("", "some folder/my data.dat");
  EXPECT_EQ(loaded.check, qvl::kCheckEmpty);
  EXPECT_NE(loaded.output.find("Error in data file \"some folder/my data.dat\": the file is empty"), std::string::npos);
}

TEST(CheckRejects, CommandLineEndsTheLoad) {
  // A rejected file stops the run before any result folder is made.
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("bad.dat"), kHeader2 + "P\td\t1\t120\t99999999999\t88\t90\n");
  auto run = qvltest::RunQvl({"-i", "bad.dat"}, dir.path());
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(run.output.find("Error in data file \"bad.dat\": line 3: field 5: allele size \"99999999999\""),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(qvltest::FileExists(dir.file("bad.dat_QVLresult00")));
}

// Only a regular file is read as a data file or an IM file: a device, a
// pipe without a writer and a folder are refused at once with the reason,
// and the command line ends with 255.
TEST(CheckRejects, InputFilesThatAreNoRegularFiles) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("good.dat"), kHeader2 + kLine + "Q\td\t2\t120\t120\t88\t88\n");
  ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0644), 0);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"/dev/urandom", "it is not a regular file (a device or a pipe)"},
      {"/dev/zero", "it is not a regular file (a device or a pipe)"},
      {"pipe", "it is not a regular file (a device or a pipe)"},
      {"folder", "it is a folder, not a file"},
  };
  for (const auto& c : cases) {
    auto run = qvltest::RunQvl({"-i", c.name}, dir.path());
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_EQ(run.output, std::string("\nWrong Filename or Path!\nCan't open \"") + c.name + "\": " + c.reason + "\n");
    run = qvltest::RunQvl({"-i", "good.dat", "-fim", c.name, "-format", "im"}, dir.path());
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(
        run.output.find(std::string("\nCan't open '") + c.name + "' as IM-Format-Helper-File!\n" + c.reason + "\n"),
        std::string::npos)
        << run.output;
  }
}

TEST(CheckRejects, UnreadableStream) {
  // A folder opens as a stream on this system but cannot be read.
  qvltest::TempDir dir;
  AnalyseDataObj obj;
  std::FILE* file = std::fopen(dir.path().c_str(), "rb");
  if (file == nullptr) GTEST_SKIP() << "folders cannot be opened as streams here";
  testing::internal::CaptureStdout();
  int result = obj.CheckDataFile(file);
  std::string output = testing::internal::GetCapturedStdout();
  std::fclose(file);
  EXPECT_EQ(result, qvl::kCheckReadError);
  EXPECT_NE(output.find("the file cannot be read"), std::string::npos);
}

TEST(CheckRejects, BinaryJunkNeverCrashes) {
  // Random bytes, biased towards tabs, line ends, digits and zero bytes,
  // behind a valid and an arbitrary start.
  std::uint32_t state = 12345;
  auto next = [&state]() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const char alphabet[] = "\t\t\t\n\r\r\n0123456789-?h\0\xff\x80 A";
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 2 ? kHeader2 : std::string(1, round % 4 ? '2' : '1');
    std::size_t length = next() % 3000;
    for (std::size_t i = 0; i < length; ++i) {
      std::uint32_t r = next();
      text += (r & 1) ? alphabet[(r >> 1) % (sizeof alphabet - 1)] : static_cast<char>(r >> 3);
    }
    auto loaded = LoadText(text);
    bool known = loaded.check == 0 || (loaded.check >= 3 && loaded.check <= 16);
    EXPECT_TRUE(known) << loaded.check;
    if (loaded.check == 0) {
      EXPECT_EQ(loaded.read, 0);
      EXPECT_GE(loaded.obj->PopulationCount, 1);
      EXPECT_EQ(loaded.obj->DataSet->GetPopAnzahl(), loaded.obj->PopulationCount);
    }
  }
}

}  // namespace
