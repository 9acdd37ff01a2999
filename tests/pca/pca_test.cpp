// The principal components against adegenet (tab with NA.method = "mean",
// then ade4's dudi.pca without scaling) on nancycats, through both cross
// products; the matrix of a small fixture; the files and rows of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "datasets.h"
#include "pca/pca.h"
#include "pca/pcahelpers.h"
#include "peers.h"
#include "testsupport.h"

namespace {

using namespace qvltest;

// Checks the path from genotypes to principal components in three stages. PcaMatrixOf turns a data
// set into a table of allele frequencies, Compute turns that table into eigenvalues, scores and
// loadings, and a full program run writes them to files. The peer test hands the same individuals
// to R as text and compares the numbers, so GenotypeTable has to list them in the row order of the
// matrix. Tests that need Eigen, or R with adegenet, are skipped where these are absent.
TEST(PcaMatrix, FrequenciesHaploidCopiesAndMissingGenotypes) {
  // L: 1/2, haploid 3 (kept twice), missing; M: 5/5, haploid 6, 6/6.
  const auto data =
      BuildData({"L", "M"}, {{"P", {{Info(1), "1/2 5/5"}, {Info(1, true), "3/3 6/6"}}}, {"Q", {{Info(1), "-/- 6/6"}}}});
  const PcaMatrix m = PcaMatrixOf(*data);
  ASSERT_EQ(m.matrix.rows, 3);
  ASSERT_EQ(m.alleles, (std::vector<std::string>{"L.1", "L.2", "L.3", "M.5", "M.6"}));
  const double nan = std::nan("");
  // One row per individual, one column per allele. Within a typed locus the cells add up to 1: 1/2
  // gives 0.5 and 0.5, the haploid 3 gives a single 1. A missing genotype stays NaN in all columns
  // of its locus, not 0, which would read as a typed individual without the allele.
  const std::vector<double> expected = {0.5, 0.5, 0,   1, 0,  //
                                        0,   0,   1,   0, 1,  //
                                        nan, nan, nan, 0, 1};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    // NaN never equals itself, so missing cells need their own test.
    if (std::isnan(expected[k]))
      EXPECT_TRUE(std::isnan(m.matrix.values[k])) << k;
    else
      EXPECT_EQ(m.matrix.values[k], expected[k]) << k;
  }
  EXPECT_EQ(m.population, (std::vector<int>{0, 0, 1}));
}

// Every genotype of the first `individuals` individuals as "a/b" (NA when
// untyped), one line per individual: name, population, loci.
std::string GenotypeTable(const Datensatz& data, int individuals) {
  std::ostringstream out;
  out << "ind\tpop";
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) out << "\t" << data.GetLociName(l);
  out << "\n";
  // Counts individuals across populations, so that both loops stop at the same total.
  int row = 0;
  for (int p = 1; p <= data.GetPopAnzahl() && row < individuals; ++p)
    for (int i = 0; i < data.GetAnzDatenChromosome(p) / 2 && row < individuals; ++i, ++row) {
      out << "i" << row << "\tp" << p;
      for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
        // Starting from -1 makes a copy that gets no value count as untyped. One missing copy is
        // enough to write NA for the whole genotype.
        int a = -1, b = -1;
        data.GetChromosomDaten(l, p, 2 * i, a);
        data.GetChromosomDaten(l, p, 2 * i + 1, b);
        if (a >= 0 && b >= 0)
          out << "\t" << a << "/" << b;
        else
          out << "\tNA";
      }
      out << "\n";
    }
  return out.str();
}

// Prints one line of eigenvalues, then one line of scores for each axis, each behind a label cell.
// Seventeen significant digits carry a double through text without loss, and nf = 10 matches the
// number of axes asked of Compute.
const char kAdegenetScript[] = R"(
args <- commandArgs(TRUE)
suppressMessages(library(adegenet))
d <- read.delim(args[1], colClasses = "character")
g <- df2genind(d[, -(1:2), drop = FALSE], sep = "/", ind.names = d$ind, pop = d$pop, NA.char = "NA", ploidy = 2)
x <- tab(g, freq = TRUE, NA.method = "mean")
p <- dudi.pca(x, center = TRUE, scale = FALSE, scannf = FALSE, nf = 10)
cat("eig", sprintf("%.17g", p$eig), sep = "\t"); cat("\n")
for (a in seq_len(ncol(p$li))) { cat("axis", sprintf("%.17g", p$li[, a]), sep = "\t"); cat("\n") }
)";

struct PeerCase {
  const char* name;
  int individuals;  // the first ones of nancycats (fewer than alleles: the individual cross product)
};

class PcaPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PcaPeer, EigenvaluesAndScoresEqualAdegenet) {
  if (!qvl::pca::Available()) GTEST_SKIP() << "built without Eigen 3: no principal components";
  if (!HaveR({"adegenet"})) GTEST_SKIP() << "R with adegenet is not installed (Debian r-base-core, CRAN adegenet)";
  int columnFormat = 0;
  const auto data = LoadDataFile(ExamplePath("nancycats.dat"), columnFormat);
  PcaMatrix m = PcaMatrixOf(*data);
  // The limit of 100000 is cut to the number of individuals present, so that case takes them all.
  const int rows = std::min(GetParam().individuals, m.matrix.rows);
  m.matrix.rows = rows;
  // The values lie row by row, so shortening the vector keeps exactly the first individuals. The
  // columns stay as they are: an allele that none of them carries is 0 throughout and adds no
  // variance.
  m.matrix.values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m.matrix.cols));
  const qvl::pca::Result r = qvl::pca::Compute(m.matrix, 10, 3);

  TempDir dir;
  WriteFile(dir.file("genotypes.tsv"), GenotypeTable(*data, rows));
  bool ok = false;
  const std::string out = RunR(kAdegenetScript, {dir.file("genotypes.tsv")}, &ok);
  ASSERT_TRUE(ok);
  std::vector<std::vector<double>> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cells(line);
    std::string v;
    // Reads past the label, which is not a number and would make std::stod throw.
    std::getline(cells, v, '\t');
    lines.emplace_back();
    while (std::getline(cells, v, '\t')) lines.back().push_back(std::stod(v));
  }
  ASSERT_GE(lines.size(), 11u);
  const std::vector<double>& eig = lines[0];
  ASSERT_EQ(r.eigenvalues.size(), eig.size());
  for (std::size_t k = 0; k < eig.size(); ++k)
    EXPECT_NEAR(r.eigenvalues[k], eig[k], 1e-8 * eig[k]) << "eigenvalue " << k + 1;
  for (int a = 0; a < 10; ++a) {
    const std::vector<double>& li = lines[static_cast<std::size_t>(a) + 1];
    ASSERT_EQ(li.size(), static_cast<std::size_t>(rows));
    // The sign of an axis is arbitrary: take it from the largest score.
    std::size_t top = 0;
    for (std::size_t i = 0; i < li.size(); ++i)
      if (std::fabs(li[i]) > std::fabs(li[top])) top = i;
    // Scores are stored with ten axes per individual, hence top * 10 + a. If this score is -0.8
    // where R has 0.8, sign becomes -1 and the whole axis is flipped before comparing. A score
    // near 0 could differ in sign by rounding alone.
    const double mine = r.scores[top * 10 + static_cast<std::size_t>(a)];
    const double sign = (mine < 0) == (li[top] < 0) ? 1.0 : -1.0;
    for (std::size_t i = 0; i < li.size(); ++i)
      EXPECT_NEAR(sign * r.scores[i * 10 + static_cast<std::size_t>(a)], li[i],
                  1e-7 * std::max(1.0, std::fabs(li[top])))
          << "axis " << a + 1 << " individual " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Nancycats, PcaPeer,
                         ::testing::Values(PeerCase{"allAlleleCrossProduct", 100000},
                                           PeerCase{"first40IndividualCrossProduct", 40}),
                         [](const ::testing::TestParamInfo<PeerCase>& i) { return i.param.name; });

TEST(PcaKernel, SameResultForEveryThreadCount) {
  if (!qvl::pca::Available()) GTEST_SKIP() << "built without Eigen 3: no principal components";
  int columnFormat = 0;
  const auto data = LoadDataFile(ExamplePath("nancycats.dat"), columnFormat);
  PcaMatrix m = PcaMatrixOf(*data);
  // The full row count must come first: the second pass shortens the same matrix in place, and
  // rows once cut off are gone.
  for (int rows : {m.matrix.rows, 60}) {  // both cross products
    m.matrix.rows = rows;
    m.matrix.values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m.matrix.cols));
    const qvl::pca::Result one = qvl::pca::Compute(m.matrix, 10, 3, 1);
    const qvl::pca::Result many = qvl::pca::Compute(m.matrix, 10, 3, 6);
    // Exact equality, without a tolerance: the thread count may not change even the last bit of a
    // result.
    EXPECT_EQ(one.eigenvalues, many.eigenvalues) << rows;
    EXPECT_EQ(one.scores, many.scores) << rows;
    EXPECT_EQ(one.loadings, many.loadings) << rows;
  }
}

TEST(PcaCommandLine, FilesRowsAndTheAmovaInTheSameFolder) {
  if (!qvl::pca::Available()) GTEST_SKIP() << "built without Eigen 3: no principal components";
  TempDir dir;
  const RunResult run = RunQvl(
      {"-i", ExamplePath("nancycats.dat"), "-o", dir.path(), "-pca", "-amova", "n=10", "-seed", "3"}, dir.path());
  // The program returns 1 after a successful run.
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string base = dir.file("nancycats.dat_QVLresult00/");
  const std::string eig = ReadFile(base + "Structure/PCA_eigenvalues.xls");
  // Searching backwards from position 0 can match only at the start, so this checks how the file
  // begins.
  EXPECT_EQ(eig.rfind("Axis\tEigenvalue\tPercent\nPC1\t", 0), 0u) << eig;
  const std::string scores = ReadFile(base + "Structure/PCA_scores.xls");
  EXPECT_EQ(scores.rfind("Individual\tPopulation\tPC1\tPC2\tPC3\tPC4\tPC5\tPC6\tPC7\tPC8\tPC9\tPC10\n", 0), 0u);
  // One header line and 237 rows, each ended by a newline.
  EXPECT_EQ(std::count(scores.begin(), scores.end(), '\n'), 238);  // 237 individuals
  EXPECT_TRUE(FileExists(base + "Structure/AMOVA.xls"));
  const std::string tidy = ReadFile(base + "results.tsv");
  // The leading newline ties the match to the start of a row.
  EXPECT_NE(tidy.find("\npca\teigenvalue\tall\tNA\tPC1\t"), std::string::npos);
  EXPECT_NE(tidy.find("\npca\teigenvalue\tall\tNA\tPC2\t"), std::string::npos);
  const std::string report = ReadFile(base + "report.html");
  EXPECT_NE(report.find("Principal components of the individuals"), std::string::npos);
  EXPECT_NE(report.find("Analysis of molecular variance"), std::string::npos);
}

}  // namespace
