// Formats of the distance files: matrix values, row labels, NEXUS blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "distfixture.h"
#include "numeric/workers.h"
#include "output/matrixfiles.h"

using namespace qvl::dist;

namespace {

// Reference for matrix cells: one blank, then at least eight characters with five decimals, so 0
// gives two leading blanks and 10 gives one. The buffer has room for 1e300, which needs 301 digits
// before the point.
std::string Library(double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, " %8.5f", v);
  return buf;
}

// The string starts empty, so a comparison also covers the leading blank that the append itself
// writes.
std::string Fast(double v) {
  std::string s;
  AppendMatrixValue(s, v);
  return s;
}

// Per-locus cells differ from matrix cells: a tab, no minimum width and the six decimals that %f
// defaults to.
std::string LibraryLocus(double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "\t%f", v);
  return buf;
}

std::string FastLocus(double v) {
  std::string s;
  AppendLocusValue(s, v);
  return s;
}

// Everything written to a temporary stream by `write`.
template <typename F>
std::string Captured(F write) {
  std::FILE* f = std::tmpfile();
  write(f);
  // The C library requires a flush or a reposition between writing and reading one stream; the
  // rewind then makes the read start at the first byte.
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

TEST(DistanceFiles, MatrixValuesMatchTheLibraryFormat) {
  EXPECT_EQ("  0.00000", Fast(0.0));
  // The width is a minimum: -32767.00000 takes twelve characters and is written whole, pushing the
  // later columns right.
  EXPECT_EQ(" -32767.00000", Fast(-32767.0));
  EXPECT_EQ(" 10.00000", Fast(10.0));
  const double special[] = {-0.0,
                            -1e-9,
                            0.015625,
                            0.046875,
                            2.5e-6,
                            7.5e-6,
                            0.999995,
                            1e6,
                            12345678.9,
                            1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nan(""),
                            0.123455,
                            99999.999995};
  for (double v : special) {
    EXPECT_EQ(Library(v), Fast(v)) << v;
    EXPECT_EQ(LibraryLocus(v), FastLocus(v)) << v;
  }
  // Ties of the fifth and sixth decimal in binary: k / 2^6, k / 2^7 and k / 2^8.
  for (int k = -300; k <= 300; ++k) {
    // Dividing by a power of two is exact, so real ties arise: 1/64 = 0.015625 lies halfway at the
    // fifth decimal, 1/128 = 0.0078125 at the sixth.
    for (double v : {k / 64.0, k / 128.0, k / 256.0}) {
      EXPECT_EQ(Library(v), Fast(v)) << k;
      EXPECT_EQ(LibraryLocus(v), FastLocus(v)) << k;
    }
  }
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    // The exponent runs from -2 to 6, so magnitudes reach from below 0.01 up to a million.
    const double v = unit(gen) * std::pow(10.0, i % 9 - 2);
    // ASSERT stops at the first mismatch instead of reporting up to 200000 of them.
    ASSERT_EQ(Library(v), Fast(v)) << v;
    ASSERT_EQ(LibraryLocus(v), FastLocus(v)) << v;
  }
}

TEST(DistanceFiles, RowLabels) {
  // Population labels fill exactly ten characters: longer names are cut, here just after a blank,
  // and shorter ones are right-aligned.
  EXPECT_EQ("North Sea ", PopLabel("North Sea Coast"));
  EXPECT_EQ("      PopA", PopLabel("PopA"));
  EXPECT_EQ("   Ab001", IndLabel("Ab", 1));
  EXPECT_EQ("   Ab003", IndLabel("Ab", 3));
  EXPECT_EQ("North012", IndLabel("North Sea Coast", 12));
  // The name part is five wide and the number has at least three digits; a fourth digit lengthens
  // the label to nine instead of being cut.
  EXPECT_EQ("   Ab1234", IndLabel("Ab", 1234));
}

TEST(DistanceFiles, NexusHeadAndRows) {
  EXPECT_EQ(0, StartNexus(nullptr, 3));
  const std::string head = Captured([](std::FILE* f) { EXPECT_EQ(1, StartNexus(f, 3)); });
  EXPECT_EQ(
      "#NEXUS\n[!user defined distances]\nBegin distances;\nDimensions ntax=3;\nformat triangle = both;\nmatrix\n",
      head);
  // The second argument is the row index from 0: row 0 of 3 gets only a line feed, row 2 is the
  // last and closes the block.
  EXPECT_EQ("\n", Captured([](std::FILE* f) { EndNexus(f, 0, 3); }));
  const std::string paup =
      ";\nend;\n[! nj with user defined distances]\nBegin paup;\ndset distance=user;\nnj;\nend;\n\n";
  EXPECT_EQ(paup, Captured([](std::FILE* f) { EndNexus(f, 2, 3); }));

  const std::vector<std::string> labels = {"   Ab001", "   Ab002"};
  auto entry = [](int r, int c) { return r == c ? 0.0 : 0.5; };
  // The NEXUS form writes neither head nor count line, so StartNexus has to come first in a real
  // file.
  EXPECT_EQ("   Ab001  0.00000  0.50000\n   Ab002  0.50000  0.00000" + paup,
            Captured([&](std::FILE* f) { WriteMatrixBlock(f, labels, true, entry); }));
  EXPECT_EQ("2\n   Ab001  0.00000  0.50000\n   Ab002  0.50000  0.00000\n\n",
            Captured([&](std::FILE* f) { WriteMatrixBlock(f, labels, false, entry); }));
  EXPECT_EQ("0\n\n", Captured([&](std::FILE* f) { WriteMatrixBlock(f, {}, false, entry); }));
}

// Rows formatted on worker threads are written in row order: the same text
// as on one thread, for sizes around the groups of 32 rows and rounds of a
// few groups per thread, plain and NEXUS.
TEST(DistanceFiles, MatrixBlockOnWorkerThreadsIsTheSameText) {
  qvl::WorkerPool two(2), five(5);
  for (const int n : {1, 31, 32, 33, 129, 200, 321}) {
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i) labels.push_back(IndLabel("Pop", i + 1));
    // Not symmetric in r and c, so swapped indices or misplaced rows change the text.
    auto entry = [](int r, int c) { return r == c ? 0.0 : std::sin(0.37 * r + 1.3 * c) * 50.0; };
    for (const bool nexus : {false, true}) {
      const std::string alone = Captured([&](std::FILE* f) { WriteMatrixBlock(f, labels, nexus, entry); });
      // Searching backwards from position 0 tests for a prefix: only the plain form begins with
      // the row count.
      ASSERT_EQ(!nexus, alone.rfind(std::to_string(n) + "\n", 0) == 0);
      // The texts are compared inside EXPECT_TRUE so that a failure does not print both; 321 rows
      // make over 900000 characters.
      for (qvl::WorkerPool* pool : {&two, &five})
        EXPECT_TRUE(alone == Captured([&](std::FILE* f) { WriteMatrixBlock(f, labels, nexus, entry, pool); }))
            << n << " rows, " << pool->threads() << " threads" << (nexus ? ", NEXUS" : "");
    }
  }
}
