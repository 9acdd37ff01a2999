// Files larger than one read window: lines and line ends that straddle a
// window boundary, and long lines next to short ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input/datafile.h"
#include "inputtest.h"

namespace {

using inputtest::Dump;
using inputtest::LoadText;
using inputtest::WithLineEnds;

const std::string kHeader = "2\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n";

// `lines` data lines in populations of 37, with alleles from a fixed sequence.
std::string Body(int lines) {
  std::string text;
  std::uint32_t state = 7;
  for (int i = 0; i < lines; ++i) {
    text += "Pop" + std::to_string(i / 37) + "\t" + (i % 5 == 0 ? "h" : "d") + "\t" + std::to_string(i % 3) + "\t";
    for (int f = 0; f < 4; ++f) {
      state = state * 1664525u + 1013904223u;
      text += std::to_string(100 + (state >> 24) % 60) + (f < 3 ? "\t" : "\n");
    }
  }
  return text;
}

TEST(ReadWindow, ManyWindowsWithEveryLineEnd) {
  const std::string lf = kHeader + Body(30000);  // about 750 kB
  ASSERT_GT(lf.size(), 3 * qvl::kReadWindow);
  auto plain = LoadText(lf);
  ASSERT_EQ(plain.check, 0) << plain.output;
  EXPECT_EQ(plain.read, 0);
  EXPECT_EQ(plain.obj->PopulationCount, (30000 + 36) / 37);
  EXPECT_EQ(plain.obj->DataSet->GetAnzDatenChromosome(1), 74);
  const std::string expected = Dump(*plain.obj);
  for (const char* end : {"\r\n", "\r"}) {
    auto other = LoadText(WithLineEnds(lf, end));
    ASSERT_EQ(other.check, 0) << other.output;
    EXPECT_EQ(Dump(*other.obj), expected) << "line end " << testing::PrintToString(std::string(end));
  }
}

TEST(ReadWindow, CarriageReturnAndLineFeedSplitByTheWindow) {
  // CR LF file whose data lines are padded (an ignored extra field) so that
  // the carriage return of one line is the last byte of the first window
  // and its line feed the first byte of the next one; then a line that just
  // fits after a compaction.
  const std::string header = WithLineEnds(kHeader, "\r\n");
  std::string first = "P\td\t1\t10\t11\t12\t13\t";
  std::size_t pad = qvl::kReadWindow - 1 - header.size() - first.size();
  std::string text = header + first + std::string(pad, 'x') + "\r\n";
  ASSERT_EQ(text[qvl::kReadWindow - 1], '\r');
  ASSERT_EQ(text[qvl::kReadWindow], '\n');
  text += "P\th\t2\t20\t21\t22\t23\r\n";
  std::string longLine = "Q\td\t3\t30\t31\t32\t33\t";
  text += longLine + std::string(qvl::kReadWindow - 1 - longLine.size(), 'y') + "\r\n";
  text += "Q\td\t3\t40\t41\t42\t43";  // no final line end

  auto loaded = LoadText(text);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0);
  auto plain = LoadText(kHeader +
                        "P\td\t1\t10\t11\t12\t13\nP\th\t2\t20\t21\t22\t23\n"
                        "Q\td\t3\t30\t31\t32\t33\nQ\td\t3\t40\t41\t42\t43\n");
  ASSERT_EQ(plain.check, 0);
  EXPECT_EQ(Dump(*loaded.obj), Dump(*plain.obj));
  EXPECT_EQ(loaded.obj->PopulationCount, 2);

  // Line numbers stay right across the split line end.
  std::string faulty = text;
  faulty.replace(faulty.find("\t20\t"), 4, "\t2147483648\t");
  auto rejected = LoadText(faulty);
  EXPECT_EQ(rejected.check, qvl::kCheckNumberRange);
  EXPECT_NE(rejected.output.find("line 4: field 4: allele size"), std::string::npos) << rejected.output;
}

TEST(ReadWindow, CarriageReturnLastByteOfAFullWindowLine) {
  // A line of 199999 bytes ending with CR as the very last byte of the
  // window, the LF beyond it.
  std::string text = kHeader;
  std::string line = "P\td\t1\t1\t2\t3\t4\t";
  std::string big = line + std::string(qvl::kReadWindow - 1 - line.size(), 'z');
  text += "P\td\t1\t5\t6\t7\t8\n" + big + "\r\n" + "P\td\t1\t9\t9\t9\t9\r\n";
  auto loaded = LoadText(text);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.obj->DataSet->GetAnzDatenChromosome(1), 6);
  EXPECT_EQ(loaded.obj->DataSet->Locus(2).GetDataChromosom(1, 3), 4);
  EXPECT_EQ(loaded.obj->DataSet->Locus(2).GetDataChromosom(1, 5), 9);
}

}  // namespace
