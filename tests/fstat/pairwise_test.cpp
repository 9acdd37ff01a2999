// The F-statistics step and the pairwise run: gating, the "F-Statistic"
// folder, the square matrix files, the p-value table, the mean and bound
// files, and reproducible runs of the program with a fixed seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fstat/pair_files.h"
#include "numeric/randsci.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

// Pairwise only, observed heterozygosity, genotypes, linked loci, permutation.
constexpr std::uint32_t kPairwise = FF_H_OBS | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED | FF_PERMUTATION;

// Each test gets its own directory and freshly loaded data. Members are destroyed in reverse
// order, so keep_, declared first, is built before SetUp changes the working directory and goes
// last, after obj_ and dir_.
class PairwiseRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj_);
    obj_.ResultFolderPath = dir_.path();
    obj_.RunLog = FileHandle::Open(dir_.file("QVL.log").c_str(), "wb");
  }
  std::string Result(const std::string& name) { return qvltest::ReadFile(dir_.file("F-Statistic/" + name)); }
  bool HasResult(const std::string& name) { return qvltest::FileExists(dir_.file("F-Statistic/" + name)); }

  qvltest::KeepCwd keep_;
  qvltest::TempDir dir_;
  AnalyseDataObj obj_;
};

// The two refusals have different codes: 2 when no F-statistics bit is set, which also leaves no
// folder behind, and -4 when the bits are set but the object holds no data.
TEST_F(PairwiseRun, NothingSelectedOrNoData) {
  obj_.Settings.FstFlags = 0;
  EXPECT_EQ(obj_.CalcDistancesSpecial(100), 2);
  EXPECT_FALSE(qvltest::FileExists(dir_.file("F-Statistic")));
  AnalyseDataObj empty;
  empty.Settings.FstFlags = kPairwise;
  EXPECT_EQ(empty.CalcDistancesSpecial(100), -4);
}

TEST_F(PairwiseRun, MatricesWithoutPermutations) {
  obj_.Settings.FstFlags = kPairwise;
  EXPECT_EQ(obj_.CalcDistancesSpecial(0), 0);
  // Back in the result folder; the run log has its line.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), dir_.path());
  // The log is closed before it is read back, so that its text is complete on disk.
  obj_.RunLog.Close();
  EXPECT_NE(qvltest::ReadFile(dir_.file("QVL.log")).find("\nDo some F-statistics...\n"), std::string::npos);
  // Values from the components derived in wc84_test.cpp, " %8.5f" each,
  // names right-aligned in ten characters.
  EXPECT_EQ(Result("FST_WC84.txt"),
            "3\n"
            "         A  0.00000  0.05088 -0.20885\n"
            "         B  0.05088  0.00000 -0.37412\n"
            "         C -0.20885 -0.37412  0.00000\n"
            "\n");
  EXPECT_EQ(Result("FIT_WC84.txt"),
            "3\n"
            "         A  0.00000  0.23807 -0.23833\n"
            "         B  0.23807  0.00000  0.24051\n"
            "         C -0.23833  0.24051  0.00000\n"
            "\n");
  // The three tables can be checked against each other by 1 - Fit = (1 - Fis)(1 - Fst). For A-B
  // that is 0.80277 * 0.94912 = 0.76193, which gives the Fit of 0.23807 above.
  EXPECT_EQ(Result("FIS_WC84.txt"),
            "3\n"
            "         A  0.00000  0.19723 -0.02439\n"
            "         B  0.19723  0.00000  0.44729\n"
            "         C -0.02439  0.44729  0.00000\n"
            "\n");
  // With zero permutations there is nothing to count, so the p-value table must be absent while
  // the observed matrices are still written.
  EXPECT_FALSE(HasResult("FST_WC84-pValue.xls"));
  EXPECT_FALSE(HasResult("Fst_per_locus.xls"));
}

// FF_NO_PAIRWISE overrules the other pairwise bits. The step still succeeds and creates its
// folder, so the folder alone does not show that a pairwise run took place.
TEST_F(PairwiseRun, NoPairwiseBitWritesNoPairwiseFiles) {
  obj_.Settings.FstFlags = kPairwise | FF_NO_PAIRWISE;
  EXPECT_EQ(obj_.CalcDistancesSpecial(10), 0);
  EXPECT_TRUE(qvltest::FileExists(dir_.file("F-Statistic")));
  EXPECT_FALSE(HasResult("FST_WC84.txt"));
}

TEST_F(PairwiseRun, PValueTableAfterPermutations) {
  obj_.Settings.FstFlags = kPairwise;
  // The seed is fixed on the object's own draws and released after the run. Only the observed
  // values and the layout are pinned below, not the permuted p-values.
  obj_.Draws().seed.SetFixedSeed(1);
  EXPECT_EQ(obj_.CalcDistancesSpecial(50), 0);
  obj_.Draws().seed.ClearFixedSeed();
  const std::string table = Result("FST_WC84-pValue.xls");
  const std::string values =
      "Fst-values:\n"
      "A\t0.000000\t0.050882\t-0.208845\n"
      "B\t0.050882\t0.000000\t-0.374121\n"
      "C\t-0.208845\t-0.374121\t0.000000\n";
  // ASSERT is used because the later checks on the layout mean little if the first block is wrong.
  // This table has no leading population count, unlike the matrix files.
  ASSERT_EQ(table.substr(0, values.size()), values);
  EXPECT_NE(table.find("\n\n\nP-values:\nA\t0.000000\t"), std::string::npos);
  EXPECT_EQ(table.substr(table.size() - 2), "\n\n");
  EXPECT_FALSE(HasResult("FST_WC84_MEAN.xls"));
}

TEST_F(PairwiseRun, MeansAndBoundsAfterRandomDiscarding) {
  obj_.Settings.FstFlags = kPairwise | FF_RANDOM_DISCARD | FF_CI_TEST;
  obj_.Draws().seed.SetFixedSeed(1);
  EXPECT_EQ(obj_.CalcDistancesSpecial(40), 0);
  obj_.Draws().seed.ClearFixedSeed();
  for (const char* name : {"FST_WC84_MEAN.xls", "FIT_WC84_MEAN.xls", "FIS_WC84_MEAN.xls", "FST_WC84_OG.xls",
                           "FST_WC84_UG.xls", "FST_WC84-pValue.xls"})
    EXPECT_TRUE(HasResult(name)) << name;
  // A-B holds no haploid-marked individual: its mean is its observed value.
  const std::string mean = Result("FST_WC84_MEAN.xls");
  // The 21 characters end right after the A-B value: 2 for the count line, 1 for the name, and two
  // cells of a tab and 8 digits or points. The A-C mean that follows is left unchecked.
  EXPECT_EQ(mean.compare(0, 21, "3\nA\t0.000000\t0.050882"), 0) << mean;
  EXPECT_EQ(mean.substr(mean.size() - 2), "\n\n");
}

TEST(PairFiles, LongNamesAreCutInTheTextMatrixOnly) {
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("tie.dat"), obj);
  // The name is changed at the first locus only, and both writers are expected to show it. Its 16
  // characters exceed the ten-character column of the text matrix.
  obj.DataSet->loci[0].popNames[0] = "Population_North";
  CMatrix m;
  m.Create(2, 2);
  m.SetZero();
  // An undefined value is printed as the plain number -32767.00000 in the text matrix, overflowing
  // its width of 8, but as "n.d." in the tab-separated one.
  m.Cell(0, 1) = m.Cell(1, 0) = obj.UndefinedValue;
  ASSERT_EQ(pair_files::WriteTextMatrix(obj, qvl::Folder(dir.path()), "m.txt", m), 0);
  EXPECT_EQ(qvltest::ReadFile(dir.file("m.txt")),
            "2\nPopulation  0.00000 -32767.00000\n         B -32767.00000  0.00000\n\n");
  ASSERT_EQ(pair_files::WriteValueMatrix(obj, qvl::Folder(dir.path()), "m.xls", m, m), 0);
  EXPECT_EQ(qvltest::ReadFile(dir.file("m.xls")), "2\nPopulation_North\t0.000000\tn.d.\nB\tn.d.\t0.000000\n\n");
}

// Runs the program on nancycats with pairwise F-statistics and returns the p-value table.
std::string PValuesOfRun(const std::string& seed) {
  // Every call has its own directory, so repeated runs cannot meet each other's output and the
  // result folder keeps the suffix 00 expected below.
  qvltest::TempDir dir;
  const std::string copy = "cp '" + pairtest::ExampleData("nancycats.dat") + "' '" + dir.path() + "/'";
  EXPECT_EQ(std::system(copy.c_str()), 0);
  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", "nancycats.dat", "-fst", "pairwise", "n=200", "-seed", seed}, dir.path());
  // A completed run is expected to exit with status 1, not the usual 0.
  EXPECT_EQ(run.status, 1);
  return qvltest::ReadFile(dir.file("nancycats.dat_QVLresult00/F-Statistic/FST_WC84-pValue.xls"));
}

TEST(PairwiseProgram, FixedSeedReproducesThePValueTable) {
  const std::string first = PValuesOfRun("17");
  // Without this check two runs that both produced no table would compare as equal. The last
  // comparison shows that the seed really reaches the permutations.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, PValuesOfRun("17"));
  EXPECT_NE(first, PValuesOfRun("18"));
}

}  // namespace
