// The linkage and private-allele analysis on data sets: the genotype view,
// bad input, the files in the shared sub-folder, the tidy rows, and the
// independence of the results from the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datasets.h"
#include "linkage/ldrun.h"
#include "linkage/linkagehelpers.h"

namespace {

using qvltest::BuildData;
using qvltest::Info;
using qvltest::Pop;

// Loci: A (two alleles), B (two alleles), C (one allele), D (untyped).
// P1: four diploid individuals and one with a missing allele at A.
// P2: haploid-marked individuals only. P3: one typed individual.
std::unique_ptr<Datensatz> BadInput() {
  return BuildData({"A", "B", "C", "D"},
                   {{"P1",
                     {{Info(1), "1/1 5/5 9/9 -/-"},
                      {Info(1), "1/2 5/6 9/9 -/-"},
                      {Info(1), "2/2 6/6 9/9 -/-"},
                      {Info(1), "1/2 6/6 9/9 -/-"},
                      {Info(1), "1/- 5/6 9/9 -/-"}}},
                    {"P2", {{Info(1, true), "1/1 5/5 9/9 -/-"}, {Info(1, true), "2/2 6/6 9/9 -/-"}}},
                    {"P3", {{Info(1), "1/2 5/6 9/9 -/-"}, {Info(1), "-/- 5/6 9/9 -/-"}}}});
}

TEST(GenotypeView, ClassesAndLeftOutIndividuals) {
  const auto data = BadInput();
  const qvl::linkage::GenotypeView view = qvl::linkage::ViewOf(*data);
  ASSERT_EQ(view.pops, 3);
  ASSERT_EQ(view.loci, 4);
  // P1 at A: 1/1, 1/2, 2/2 are classes 0, 1, 2; the fifth has a missing allele.
  EXPECT_EQ(view.At(0, 0).classes, 3);
  EXPECT_EQ(view.At(0, 0).code, (std::vector<std::int32_t>{0, 1, 2, 1, -1}));
  EXPECT_EQ(view.At(0, 2).classes, 1);
  EXPECT_EQ(view.At(0, 3).code, (std::vector<std::int32_t>(5, -1)));
  EXPECT_EQ(view.At(1, 0).code, (std::vector<std::int32_t>{-1, -1}));  // haploid-marked
  EXPECT_EQ(view.At(2, 0).code, (std::vector<std::int32_t>{0, -1}));
}

// Each kind of bad input gives n.d. with its reason.
TEST(TestAllPairs, BadInputIsNotDoneWithReasons) {
  const auto data = BadInput();
  const qvl::linkage::LinkageResults ld =
      qvl::linkage::TestAllPairs(qvl::linkage::ViewOf(*data), qvl::linkage::ChainSettings{}, 1, 2);
  ASSERT_EQ(ld.pairs.size(), 6u);
  struct Case {
    std::size_t pair;
    int pop;
    const char* reason;  // nullptr: tested
    long n;
  };
  const Case cases[] = {
      {0, 0, nullptr, 4},                              // A-B in P1: 3 x 2 table
      {1, 0, "one genotype at the second locus", 4},   // A-C: C has one allele
      {2, 0, "no individual typed at both loci", 0},   // A-D: D untyped
      {3, 0, "one genotype at the second locus", 5},   // B-C: C has one allele
      {0, 1, "no individual typed at both loci", 0},   // haploid-marked
      {0, 2, "one individual typed at both loci", 1},  // one typed individual
      {5, 2, "no individual typed at both loci", 0},   // C-D
  };
  for (const Case& c : cases) {
    const qvl::linkage::TestResult& t = ld.Table(c.pair, c.pop);
    EXPECT_EQ(t.n, c.n) << c.pair << " " << c.pop;
    if (c.reason == nullptr) {
      EXPECT_EQ(t.method, qvl::linkage::Method::Exact);
      EXPECT_TRUE(std::isfinite(t.p));
      continue;
    }
    EXPECT_TRUE(std::isnan(t.p));
    ASSERT_NE(t.reason, nullptr);
    EXPECT_STREQ(t.reason, c.reason);
  }
  // A-B is the one testable table: the combination over the populations is
  // that p-value's chi-square test with 2 degrees of freedom, the others none.
  EXPECT_EQ(ld.combined[0].tests, 1);
  EXPECT_NEAR(ld.combined[0].p, ld.Table(0, 0).p * (1 - std::log(ld.Table(0, 0).p)), 1e-12);
  EXPECT_EQ(ld.combined[1].tests, 0);
  EXPECT_TRUE(std::isnan(ld.combinedQ[1]));
  EXPECT_EQ(ld.combinedN[0], 5);  // 4 in P1 and the one of P3
}

// A data set whose tables need the chain: the results are the same bit for
// bit on 1 and 5 threads and for a repeated seed, and move with the seed.
TEST(TestAllPairs, SameResultsForEveryThreadCount) {
  std::vector<Pop> pops;
  for (int p = 0; p < 3; ++p) {
    Pop pop{"P" + std::to_string(p), {}};
    for (int i = 0; i < 30; ++i) {
      std::string g;
      for (int l = 0; l < 4; ++l) {
        const int a = 100 + (i * 7 + l * 3 + p) % 6;
        const int b = 100 + (i * 5 + l * 11 + 2 * p) % 7;
        g += (l ? " " : "") + std::to_string(a) + "/" + std::to_string(b);
      }
      pop.inds.push_back({Info(1), g});
    }
    pops.push_back(pop);
  }
  const auto data = BuildData({"L1", "L2", "L3", "L4"}, pops);
  const qvl::linkage::GenotypeView view = qvl::linkage::ViewOf(*data);
  qvl::linkage::ChainSettings settings;
  settings.batches = 10;
  settings.iterations = 200;
  settings.dememorization = 100;
  const auto one = qvl::linkage::TestAllPairs(view, settings, 42, 1);
  const auto five = qvl::linkage::TestAllPairs(view, settings, 42, 5);
  const auto other = qvl::linkage::TestAllPairs(view, settings, 43, 5);
  bool chain = false, moved = false;
  for (std::size_t k = 0; k < one.tables.size(); ++k) {
    EXPECT_EQ(one.tables[k].p, five.tables[k].p);
    EXPECT_EQ(one.tables[k].se, five.tables[k].se);
    EXPECT_EQ(one.tableQ[k], five.tableQ[k]);
    chain = chain || one.tables[k].method == qvl::linkage::Method::Chain;
    moved = moved || one.tables[k].p != other.tables[k].p;
  }
  for (std::size_t k = 0; k < one.combined.size(); ++k) EXPECT_EQ(one.combinedQ[k], five.combinedQ[k]);
  EXPECT_TRUE(chain);
  EXPECT_TRUE(moved);
}

// The analysis writes its files into "Hardy-Weinberg", also when the
// folder was made earlier in the run by another analysis, and adds its rows.
TEST(CalcLinkage, FilesInTheSharedFolderAndTidyRows) {
  qvltest::AnalysisRun run(BuildData(
      {"A", "B"}, {{"P1", {{Info(1), "1/1 5/5"}, {Info(1), "1/2 5/6"}, {Info(1), "2/2 6/6"}, {Info(1), "1/1 5/5"}}},
                   {"P2", {{Info(1), "1/3 7/7"}, {Info(1), "3/3 5/7"}}},
                   {"P3", {{Info(1), "-/- -/-"}}}}));
  AnalyseDataObj& obj = run.obj();
  obj.Settings.LinkageTest = true;
  obj.Settings.PrivateAlleles = true;
  obj.SeedUsed = 9;
  obj.StartReport();
  testing::internal::CaptureStdout();
  {
    const qvl::SubFolder earlier = qvl::HardyWeinbergFolder(obj);
    ASSERT_EQ(earlier.status(), 0);
    FileHandle other = obj.OpenResult(earlier.folder(), "Other.xls");
    ASSERT_TRUE(other);
  }
  obj.ReturnToResultFolder();
  EXPECT_EQ(obj.CalcLinkage(), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(obj.WriteFailed);
  EXPECT_TRUE(run.Exists("Hardy-Weinberg/Other.xls"));
  // P1: A 1/1, 1/2, 2/2 against B 5/5, 5/6, 6/6 on the diagonal, 1/1 with
  // 5/5 twice: margins (2,1,1) x (2,1,1), P = 2! 2! / (4! prod n!) = 1/6 /
  // prod n!. The first row (2,0,0) leaves two tables with P = 1/12 (the
  // observed one among them); (1,1,0) and (1,0,1) two each and (0,1,1) one,
  // all with P = 1/6: seven tables, p = 2/12. P2: 1/3-7/7 and 3/3-5/7, a
  // 2 x 2 table with margins 1: two tables of P = 1/2, p = 1. Combined:
  // chi-square 2 ln 6 with 4 degrees of freedom, p = (1 + ln 6) / 6.
  EXPECT_EQ(run.Read("Hardy-Weinberg/LD_genotypic_p.xls"),
            "Locus 1\tLocus 2\tP1\tP2\tP3\tChi2\tdf\tAll\tq\n"
            "A\tB\t0.166667\t1.000000\tn.d.\t3.583519\t4\t0.465293\t0.465293\n");
  EXPECT_EQ(run.Read("Hardy-Weinberg/LD_genotypic_se.xls"),
            "Locus 1\tLocus 2\tP1\tP2\tP3\tAll\nA\tB\t0.000000\t0.000000\tn.d.\t0.000000\n");
  // Private: allele 2 and 6 in P1, 3 and 7 in P2 (1 and 5 are shared).
  EXPECT_EQ(run.Read("Hardy-Weinberg/PrivateAlleles.xls"),
            "Locus\tP1\tP2\tP3\tAll\nA\t1\t1\tn.d.\t2\nB\t1\t1\tn.d.\t2\nTotal\t2\t2\t0\t4\n");
  EXPECT_EQ(run.Read("Hardy-Weinberg/PrivateAlleleList.xls"),
            "Population\tLocus\tAllele\tCopies\nP1\tA\t2\t3\nP2\tA\t3\t3\nP1\tB\t6\t3\nP2\tB\t7\t3\n");
  const std::string details = run.Read("Hardy-Weinberg/LD_private_details.txt");
  EXPECT_NE(details.find("A\tB\tP1\t4\t3\t3\texact (7 tables)\t0.166667\t0.000000\n"), std::string::npos) << details;
  EXPECT_NE(details.find("A\tB\tP3\t0\t0\t0\tn.d.: no individual typed at both loci\tn.d.\tn.d.\n"), std::string::npos);
  EXPECT_NE(details.find("A\tP3\tn.d.: no allele copies at this locus\n"), std::string::npos);
  const std::string log = run.Log();
  EXPECT_NE(log.find("Test linkage disequilibrium between pairs of loci (genotypic test)"), std::string::npos);
  // The tidy rows: one per population and the combined one, with locus2.
  int ld = 0;
  for (const qvl::report::Row& row : obj.Report->rows()) {
    if (std::string(row.analysis) != "linkage disequilibrium") continue;
    ++ld;
    EXPECT_STREQ(row.statistic, "genotypic test");
    EXPECT_EQ(row.locus, 0);
    EXPECT_EQ(row.locus2, 1);
    if (row.population == 0) {
      EXPECT_NEAR(row.p, 1.0 / 6, 1e-12);
      EXPECT_EQ(row.n, 4);
      EXPECT_EQ(row.pSe, 0);
    }
    if (row.population == qvl::report::kAll) {
      EXPECT_NEAR(row.p, (1 + std::log(6.0)) / 6, 1e-12);
      EXPECT_EQ(row.n, 6);
      EXPECT_DOUBLE_EQ(row.q, row.p);
    }
  }
  EXPECT_EQ(ld, 4);
}

}  // namespace
