// The genotypic test of linkage disequilibrium on single tables: hand-worked
// enumerations, R's fisher.test on the same tables (when R is installed),
// and the chain against the enumeration within its standard error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "linkage/ldtest.h"

namespace {

using qvl::linkage::ChainSettings;
using qvl::linkage::Contingency;
using qvl::linkage::GenotypeCodes;
using qvl::linkage::Method;
using qvl::linkage::TestResult;

Contingency Table(int rows, int cols, std::vector<std::int32_t> cells) {
  Contingency t;
  t.rows = rows;
  t.cols = cols;
  t.cells = std::move(cells);
  return t;
}

// The genotype lists whose cross table is `t`: one individual per count.
void Codes(const Contingency& t, GenotypeCodes& first, GenotypeCodes& second) {
  first.classes = t.rows;
  second.classes = t.cols;
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j)
      for (int k = 0; k < t.At(i, j); ++k) {
        first.code.push_back(i);
        second.code.push_back(j);
      }
}

TEST(CrossTable, LeavesOutMissingIndividualsAndUnusedClasses) {
  GenotypeCodes a{{0, 2, 2, -1, 1, 2}, 4};  // class 3 never occurs; class 1 only with a missing b
  GenotypeCodes b{{1, 0, 1, 0, -1, 1}, 2};
  const Contingency t = qvl::linkage::CrossTable(a, b);
  ASSERT_EQ(t.rows, 2);  // classes 0 and 2
  ASSERT_EQ(t.cols, 2);
  EXPECT_EQ(t.cells, (std::vector<std::int32_t>{0, 1, 1, 2}));
  EXPECT_EQ(t.Total(), 4);
}

// Hand-worked enumerations:
// [[3,1],[1,3]]: n11 = 0..4 has P = (1, 16, 36, 16, 1) / 70, so the tables
// at most as probable as n11 = 3 sum to 34/70 (R: fisher.test gives 0.4857143).
// [[2,0,1],[0,2,1]]: margins (3,3) and (2,2,2) admit seven tables, six with
// P = 0.1 (ties with the observed one) and [[1,1,1],[1,1,1]] with P = 0.4.
TEST(ExactTest, HandWorkedTables) {
  struct Case {
    Contingency t;
    double p;
    long tables;
  };
  const Case cases[] = {
      {Table(2, 2, {3, 1, 1, 3}), 34.0 / 70, 5}, {Table(2, 2, {4, 0, 0, 4}), 2.0 / 70, 5},
      {Table(2, 2, {2, 2, 2, 2}), 1.0, 5},       {Table(2, 3, {2, 0, 1, 0, 2, 1}), 0.6, 7},
      {Table(2, 3, {1, 1, 1, 1, 1, 1}), 1.0, 7}, {Table(3, 2, {2, 0, 0, 2, 1, 1}), 0.6, 7},  // the transpose
  };
  for (const Case& c : cases) {
    TestResult r;
    ASSERT_TRUE(qvl::linkage::ExactTest(c.t, 1000, r));
    EXPECT_EQ(r.method, Method::Exact);
    EXPECT_NEAR(r.p, c.p, 1e-12) << c.t.rows << "x" << c.t.cols;
    EXPECT_EQ(r.se, 0);
    EXPECT_EQ(r.tables, c.tables);
  }
}

TEST(ExactTest, StopsAtTheBudget) {
  TestResult r;
  EXPECT_FALSE(qvl::linkage::ExactTest(Table(2, 3, {2, 0, 1, 0, 2, 1}), 6, r));
  EXPECT_EQ(r.method, Method::NotDone);
  EXPECT_TRUE(qvl::linkage::ExactTest(Table(2, 3, {2, 0, 1, 0, 2, 1}), 7, r));
}

// R's fisher.test computes the same p-value for r x c tables (the tables
// with P at most P(observed) within a relative 1e-7).
TEST(ExactTest, AgreesWithRFisherTest) {
  if (std::system("command -v Rscript > /dev/null 2>&1") != 0) GTEST_SKIP() << "R is not installed (r-base-core)";
  const Contingency tables[] = {
      Table(3, 3, {3, 1, 0, 1, 2, 2, 0, 2, 4}),
      Table(2, 4, {5, 0, 2, 1, 1, 4, 2, 3}),
      Table(4, 3, {2, 0, 1, 0, 3, 1, 1, 1, 0, 0, 2, 3}),
  };
  for (const Contingency& t : tables) {
    std::string cells;
    for (int j = 0; j < t.cols; ++j)
      for (int i = 0; i < t.rows; ++i) cells += (cells.empty() ? "" : ",") + std::to_string(t.At(i, j));
    const std::string command = "Rscript -e 'cat(sprintf(\"%.15g\", fisher.test(matrix(c(" + cells + "), " +
                                std::to_string(t.rows) + "))$p.value))' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char text[64] = {0};
    const bool read = std::fgets(text, sizeof text, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read) << command;
    TestResult r;
    ASSERT_TRUE(qvl::linkage::ExactTest(t, 1000000, r));
    EXPECT_NEAR(r.p, std::atof(text), 1e-9 * std::atof(text)) << command;
  }
}

// Tables small enough to enumerate: the chain's p-value lies within four
// of its standard errors of the exact one.
TEST(ChainTest, AgreesWithTheEnumeration) {
  const Contingency tables[] = {
      Table(3, 3, {3, 1, 0, 1, 2, 2, 0, 2, 4}),
      Table(2, 4, {5, 0, 2, 1, 1, 4, 2, 3}),
      Table(4, 3, {2, 0, 1, 0, 3, 1, 1, 1, 0, 0, 2, 3}),
      Table(3, 4, {1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 4}),
  };
  ChainSettings settings;
  settings.batches = 50;
  settings.iterations = 2000;
  settings.dememorization = 1000;
  std::uint64_t sub = 0;
  for (const Contingency& t : tables) {
    TestResult exact, chain;
    ASSERT_TRUE(qvl::linkage::ExactTest(t, 1000000, exact));
    qvl::StreamRandom random(11, "ld test", sub++);
    qvl::linkage::ChainTest(t, settings, random, chain);
    EXPECT_EQ(chain.method, Method::Chain);
    EXPECT_GT(chain.se, 0);
    EXPECT_GT(chain.accepted, 0);
    EXPECT_LE(std::fabs(chain.p - exact.p), 4 * chain.se) << "exact " << exact.p << " chain " << chain.p;
  }
}

// A table too large to enumerate goes to the chain; p in [0, 1] with a
// standard error; the same stream gives the same result, and one batch no
// standard error.
TEST(GenotypicTest, ChoosesTheChainBeyondTheBudget) {
  const Contingency t = Table(3, 3, {3, 1, 0, 1, 2, 2, 0, 2, 4});
  ChainSettings settings;
  settings.batches = 10;
  settings.iterations = 500;
  settings.dememorization = 100;
  qvl::StreamRandom r1(3, "ld", 0), r2(3, "ld", 0);
  const TestResult a = qvl::linkage::GenotypicTest(t, settings, r1, 2);
  const TestResult b = qvl::linkage::GenotypicTest(t, settings, r2, 2);
  EXPECT_EQ(a.method, Method::Chain);
  EXPECT_EQ(a.p, b.p);
  EXPECT_EQ(a.se, b.se);
  EXPECT_GE(a.p, 0);
  EXPECT_LE(a.p, 1);
  settings.batches = 1;
  qvl::StreamRandom r3(3, "ld", 0);
  EXPECT_TRUE(std::isnan(qvl::linkage::GenotypicTest(t, settings, r3, 2).se));
  qvl::StreamRandom r4(3, "ld", 0);
  EXPECT_EQ(qvl::linkage::GenotypicTest(t, settings, r4).method, Method::Exact);
}

// Tables without information are not tested, with the reason.
TEST(GenotypicTest, NotDoneWithReasons) {
  struct Case {
    Contingency t;
    const char* reason;
  };
  const Case cases[] = {
      {Table(0, 0, {}), "no individual typed at both loci"},
      {Table(1, 1, {1}), "one individual typed at both loci"},
      {Table(1, 3, {2, 1, 4}), "one genotype at the first locus"},
      {Table(2, 1, {2, 5}), "one genotype at the second locus"},
  };
  for (const Case& c : cases) {
    qvl::StreamRandom random(1, "ld", 0);
    const TestResult r = qvl::linkage::GenotypicTest(c.t, ChainSettings{}, random);
    EXPECT_EQ(r.method, Method::NotDone);
    EXPECT_TRUE(std::isnan(r.p));
    ASSERT_NE(r.reason, nullptr);
    EXPECT_STREQ(r.reason, c.reason);
  }
}

// Every row sum 1 (600 genotypes at a locus of 1,000 alleles): every table
// is equally probable, so p = 1, whatever the chain visits; it ends quickly.
TEST(GenotypicTest, ThousandAllelesGiveOneWithoutHanging) {
  Contingency t;
  t.rows = 600;
  t.cols = 3;
  t.cells.assign(static_cast<std::size_t>(t.rows * t.cols), 0);
  for (int i = 0; i < t.rows; ++i) t.cells[static_cast<std::size_t>(i * 3 + i % 3)] = 1;
  GenotypeCodes a, b;
  Codes(t, a, b);
  qvl::StreamRandom random(5, "ld", 0);
  const TestResult r = qvl::linkage::GenotypicTest(qvl::linkage::CrossTable(a, b), ChainSettings{}, random);
  EXPECT_EQ(r.method, Method::Chain);
  EXPECT_EQ(r.p, 1.0);
  EXPECT_EQ(r.se, 0.0);
  EXPECT_EQ(r.n, 600);
}

}  // namespace
