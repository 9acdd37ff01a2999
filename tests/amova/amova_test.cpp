// The AMOVA kernel against a hand-worked table and against ade4::amova and
// ade4::randtest on the same loci; the regions file; the whole run on the
// command line (thread counts, a repeated seed, a bad regions file).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amovahelpers.h"
#include "app/cczqvl.h"
#include "datasets.h"
#include "peers.h"
#include "testsupport.h"

namespace {

using namespace qvltest;
using qvl::amova::Design;
using qvl::amova::Table;

// Three populations, two loci; the second individual of B is not typed at L2.
std::unique_ptr<Datensatz> Fixture() {
  // Each individual's string holds one genotype per locus, in the order of the locus names.
  // Reading the first genotypes of A gives 1/1 and 1/2, the counts (3,1,0) used below.
  return BuildData({"L1", "L2"}, {{"A", {{Info(1), "1/1 1/2"}, {Info(1), "1/2 2/2"}}},
                                  {"B", {{Info(1), "2/2 1/1"}, {Info(1), "2/3 -/-"}}},
                                  {"C", {{Info(1), "3/3 1/2"}, {Info(1), "1/3 2/2"}}}});
}

// The hand-worked tables of the fixture (identity distance): per source
// d.f., SS and component. L1: allele counts A (3,1,0), B (0,3,1), C (1,0,3);
// SSD total (12 - 48/12) / 2 = 4, within populations 3 * 0.75, within
// individuals 3 heterozygotes * 0.5; balanced, n = 2 and 4. L2 without the
// missing genotype: N = 10, SSD total (10 - 52/10) / 2 = 2.4, within
// populations 0.75 + 0 + 0.75, within individuals 1; coefficients 2, 2 and
// (10 - 36/10) / 2 = 3.2.
struct HandRow {
  // Serves as the index into the df, ss and sigma arrays of a Table, so the rows of a hand table
  // may stand in any order.
  qvl::amova::Source source;
  double df, ss, sigma;
};
// Mean squares are 1.75 / 2 = 0.875, 0.75 / 3 = 0.25 and 1.5 / 6 = 0.25. The component among
// individuals is (0.25 - 0.25) / 2 = 0, the one among populations (0.875 - 0.25) / 4 = 0.15625.
const HandRow kL1[] = {{qvl::amova::kAmongPopulations, 2, 1.75, 0.15625},
                       {qvl::amova::kAmongIndividuals, 3, 0.75, 0.0},
                       {qvl::amova::kWithinIndividuals, 6, 1.5, 0.25}};
// Mean squares are 0.45, 0.25 and 0.2. Among individuals that leaves (0.25 - 0.2) / 2 = 0.025.
// Both lower components enter the top row with the coefficients 1 and 2, so among populations it
// is (0.45 - 0.2 - 2 * 0.025) / 3.2 = 0.0625.
const HandRow kL2[] = {{qvl::amova::kAmongPopulations, 2, 0.9, 0.0625},
                       {qvl::amova::kAmongIndividuals, 2, 0.5, 0.025},
                       {qvl::amova::kWithinIndividuals, 5, 1.0, 0.2}};
// Each entry is the sum of the two loci, for example 1.75 + 0.9 = 2.65 and 0.15625 + 0.0625 =
// 0.21875. The ratios over loci are formed from these sums, not by averaging the ratios of the
// loci.
const HandRow kOverLoci[] = {{qvl::amova::kAmongPopulations, 4, 2.65, 0.21875},
                             {qvl::amova::kAmongIndividuals, 5, 1.25, 0.025},
                             {qvl::amova::kWithinIndividuals, 11, 2.5, 0.45}};

// `rows` must point to three entries, one per source of a design without regions. The checks do
// not stop at the first miss, so one run shows every wrong cell with its table and row.
void ExpectTable(const Table& t, const HandRow* rows, const char* what) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(t.df[rows[k].source], rows[k].df, 1e-12) << what << " source " << k;
    EXPECT_NEAR(t.ss[rows[k].source], rows[k].ss, 1e-12) << what << " source " << k;
    EXPECT_NEAR(t.sigma[rows[k].source], rows[k].sigma, 1e-12) << what << " source " << k;
  }
}

TEST(AmovaKernel, HandWorkedTableWithAMissingGenotype) {
  const auto data = Fixture();
  const Design design = AmovaDesign(*data, nullptr, false);
  ASSERT_EQ(design.loci.size(), 2u);
  EXPECT_EQ(design.loci[1].individual.size(), 5u);  // the missing genotype leaves its individual out
  // Zero permutations: only the table is wanted here. The last two arguments are the seed and the
  // number of threads.
  const qvl::amova::Result r = qvl::amova::Run(design, 0, 1, 1);
  ExpectTable(r.loci[0], kL1, "L1");
  ExpectTable(r.loci[1], kL2, "L2");
  ExpectTable(r.total, kOverLoci, "over loci");
  // Φ from the summed components: 0.21875 / 0.69375, 0.025 / 0.475, 0.24375 / 0.69375.
  EXPECT_NEAR(r.total.PhiOf(qvl::amova::kPhiST), 0.21875 / 0.69375, 1e-12);
  EXPECT_NEAR(r.total.PhiOf(qvl::amova::kPhiIS), 0.025 / 0.475, 1e-12);
  EXPECT_NEAR(r.total.PhiOf(qvl::amova::kPhiIT), 0.24375 / 0.69375, 1e-12);
  // For L1 alone the ratio is 0.15625 / (0.15625 + 0 + 0.25), which is 5 / 13.
  EXPECT_NEAR(r.loci[0].PhiOf(qvl::amova::kPhiST), 5.0 / 13.0, 1e-12);
  // Without regions there is no component among regions, so this ratio has to be NaN and not 0.
  EXPECT_TRUE(std::isnan(r.total.PhiOf(qvl::amova::kPhiCT)));
}

TEST(AmovaKernel, HaploidIndividualsHoldOneCopyAndSizesGiveSquaredDifferences) {
  // One population of a diploid 1/3 and a haploid 2 (kept twice as the
  // reader does), another of a diploid 3/3: copies 1, 3, 2 | 3, 3.
  const auto data = BuildData({"L"}, {{"P", {{Info(1), "1/3"}, {Info(1, true), "2/2"}}}, {"Q", {{Info(1), "3/3"}}}});
  // The last argument selects the size distance, so 1 and 3 are farther apart than 1 and 2.
  const Design design = AmovaDesign(*data, nullptr, true);
  // Two copies each from the diploids and one from the haploid. Counting the doubled 2 twice would
  // give six copies and change every figure below.
  ASSERT_EQ(design.loci[0].allele.size(), 5u);
  const Table t = qvl::amova::Run(design, 0, 1, 1).loci[0];
  // Within individuals: (1 - 3)^2 / 2 = 2 on N - I = 5 - 3 d.f.
  EXPECT_DOUBLE_EQ(t.ss[qvl::amova::kWithinIndividuals], 2.0);
  EXPECT_DOUBLE_EQ(t.df[qvl::amova::kWithinIndividuals], 2.0);
  // Total: squared deviations of 1, 3, 2, 3, 3 from 2.4 sum to 3.2; within P 2, within Q 0.
  EXPECT_NEAR(t.ss[qvl::amova::kAmongPopulations], 1.2, 1e-12);
  // The copies 1, 3, 2 of P deviate from their mean 2 by squares that sum to 2. The diploid 1/3
  // accounts for all of it, so nothing is left between the individuals.
  EXPECT_NEAR(t.ss[qvl::amova::kAmongIndividuals], 0.0, 1e-12);
}

// ---- the regions file ----

TEST(AmovaRegions, GoodFileAndEveryKindOfBadLine) {
  // The parser checks the file against these names, and `regionOf` follows their order.
  const std::vector<std::string> pops = {"A", "B", "C"};
  qvl::amova::Regions regions;
  std::string error;
  // This accepted text also holds a carriage return before a line end and a blank line, neither of
  // which may count as an error.
  ASSERT_TRUE(qvl::amova::ParseRegions("A\tnorth\r\nB\tnorth\n\nC\tsouth\n", pops, regions, error)) << error;
  // Regions are numbered by first appearance: north is 0 for A and B, south is 1 for C.
  EXPECT_EQ(regions.regionOf, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(regions.names, (std::vector<std::string>{"north", "south"}));
  // Each message is a fragment to be found anywhere in the error. The last one has no line number,
  // because a population that is left out belongs to no line.
  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"A\tnorth\nB north\nC\tsouth\n", "line 2: expected"},
      {"A\tnorth\nB\tx\ty\nC\tsouth\n", "line 2: expected"},
      {"A\tnorth\nA\tsouth\nB\tx\nC\tx\n", "line 2: population \"A\" was named already on line 1"},
      {"A\tnorth\nD\tsouth\n", "line 2: the data set has no population \"D\""},
      {"A\tnorth\nB\t\nC\tx\n", "line 2: the region name is empty"},
      {"A\tnorth\nC\tsouth\n", "population \"B\" is in no region"},
  };
  // The text itself is the failure message, since several cases share the same expected fragment.
  for (const auto& b : bad) {
    EXPECT_FALSE(qvl::amova::ParseRegions(b.text, pops, regions, error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << error;
  }
}

// The populations of this data set are called P01 to P17, so both names in the file are unknown
// and the error must be about the first. The -fst request supplies another analysis that must not
// start either.
TEST(AmovaCommandLine, BadRegionsFileEndsTheRunBeforeAnyAnalysis) {
  TempDir dir;
  WriteFile(dir.file("regions.txt"), "fixture1\tnorth\nnobody\tsouth\n");
  const RunResult run = RunQvl({"-i", ExamplePath("nancycats.dat"), "-o", dir.path(), "-amova",
                                "regions=" + dir.file("regions.txt"), "-fst", "global", "n=10"},
                               dir.path());
  // An exit value of -1 is seen as 255, because only its low eight bits reach the parent process.
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("regions file, line 1: the data set has no population \"fixture1\""), std::string::npos)
      << run.output;
  // No step may have announced itself, so the regions file has to be read before the first
  // analysis.
  EXPECT_EQ(run.output.find("Calculate"), std::string::npos) << run.output;
}

// ---- whole runs: thread counts and seeds ----

std::string AmovaFileOf(const std::vector<std::string>& extra) {
  // A new folder for each call makes the result folder number 00 every time and keeps the runs
  // from seeing each other's files.
  TempDir dir;
  std::vector<std::string> args = {"-i", ExamplePath("nancycats.dat"), "-o", dir.path(), "-amova", "n=200"};
  args.insert(args.end(), extra.begin(), extra.end());
  const RunResult run = RunQvl(args, dir.path());
  // The program reports success with 1, not with the usual 0.
  EXPECT_EQ(run.status, 1) << run.output;
  return ReadFile(dir.file("nancycats.dat_QVLresult00/Structure/AMOVA.xls"));
}

// The whole files are compared as text, so a difference in one printed digit fails the test.
TEST(AmovaCommandLine, SameSeedSameFileForEveryThreadCount) {
  const std::string one = AmovaFileOf({"-seed", "7", "-threads", "1"});
  // Rules out that the comparisons below hold merely because the files are empty or lack the
  // table.
  ASSERT_NE(one.find("among individuals within populations"), std::string::npos) << one;
  EXPECT_EQ(AmovaFileOf({"-seed", "7", "-threads", "5"}), one);
  EXPECT_EQ(AmovaFileOf({"-seed", "7", "-threads", "16"}), one);
  // A different seed must change the file. This shows that the equal files above do depend on the
  // random draws.
  EXPECT_NE(AmovaFileOf({"-seed", "8", "-threads", "5"}), one);
}

TEST(AmovaCommandLine, UsageNamesTheStructureOptions) {
  ::testing::internal::CaptureStdout();
  // Called without an object and without running an analysis; the text is taken from standard
  // output.
  CCommandZeileQVL::PrintUsage();
  const std::string out = ::testing::internal::GetCapturedStdout();
  for (const char* word : {"-amova WORDS", "regions=FILE", "dist=identity | dist=size", "n=N", "-pca"})
    EXPECT_NE(out.find(word), std::string::npos) << word;
}

// The regions file is named without a folder and the program is started inside `dir`, so the name
// must be resolved against the working folder and not the folder of the data file.
TEST(AmovaCommandLine, RegionsFileNamedFromTheWorkingFolder) {
  TempDir dir;
  std::string regions;
  // Every one of the 17 populations needs a line, or the parser refuses the file. P01 to P08 go
  // north, P09 to P17 south.
  for (int p = 1; p <= 17; ++p) {
    char line[32];
    std::snprintf(line, sizeof line, "P%02d\t%s\n", p, p <= 8 ? "north" : "south");
    regions += line;
  }
  WriteFile(dir.file("regions.txt"), regions);
  const RunResult run = RunQvl({"-i", ExamplePath("nancycats.dat"), "-o", dir.path(), "-amova", "regions=regions.txt",
                                "dist=size", "n=20", "-seed", "1"},
                               dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string file = ReadFile(dir.file("nancycats.dat_QVLresult00/Structure/AMOVA.xls"));
  EXPECT_NE(file.find("squared size difference"), std::string::npos);
  // Two regions leave one degree of freedom, the 1 after the row name. The leading line break ties
  // the match to the start of a line.
  EXPECT_NE(file.find("\namong regions\t1\t"), std::string::npos) << file;
  EXPECT_NE(file.find("\namong populations within regions\t"), std::string::npos);
  // The same run must also put its rows into the tidy table. The fragments cover the results over
  // all loci and, with fca8, one single locus.
  const std::string tidy = ReadFile(dir.file("nancycats.dat_QVLresult00/results.tsv"));
  for (const char* row : {"\namova\tamong regions\tall\tNA\tall\t", "\namova\tPhi_CT\tall\tNA\tfca8\t",
                          "\namova\tPhi_SC\tall\tNA\tall\t", "\namova\tPhi_ST\tall\tNA\tall\t"})
    EXPECT_NE(tidy.find(row), std::string::npos) << row;
}

// The word has the form of a known setting but an unknown value. It must end the run and be quoted
// in full, not be replaced by the default distance.
TEST(AmovaCommandLine, UnknownWordIsAnError) {
  TempDir dir;
  const RunResult run =
      RunQvl({"-i", ExamplePath("nancycats.dat"), "-o", dir.path(), "-amova", "dist=euclid"}, dir.path());
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("-amova: \"dist=euclid\" means nothing here"), std::string::npos) << run.output;
}

// ---- the peer: ade4 ----

// One line per gene copy: locus, individual, population, region, allele
// value (the size in repeat units for the size distance).
std::string CopiesTable(const Design& d, const std::vector<std::string>& regionNames) {
  std::ostringstream out;
  // Seventeen significant digits carry a double through text without loss, which the tight
  // tolerance of the comparison needs.
  out.precision(17);
  out << "locus\tind\tpop\tregion\tallele\n";
  for (const qvl::amova::LocusCopies& l : d.loci)
    for (std::size_t t = 0; t < l.individual.size(); ++t) {
      const int ind = l.individual[t];
      const int pop = d.population[static_cast<std::size_t>(ind)];
      const std::string region =
          d.regions > 0 ? regionNames[static_cast<std::size_t>(d.region[static_cast<std::size_t>(pop)])] : "none";
      // The copies of entry t run from first[t] up to but not including first[t + 1], so `first`
      // holds one entry more than `individual`. A haploid has a single copy in its range.
      for (int c = l.first[t]; c < l.first[t + 1]; ++c) {
        // `scale` applies to squared differences, so sizes are multiplied by its root. With scale
        // 0.25 the codes 4 and 8 become 2 and 4, and (4 - 8)^2 * 0.25 equals (2 - 4)^2.
        const double value =
            static_cast<double>(l.code[static_cast<std::size_t>(l.allele[static_cast<std::size_t>(c)])]) *
            std::sqrt(l.scale);
        out << l.name << "\ti" << ind << "\tp" << pop << "\t" << region << "\t" << value << "\n";
      }
    }
  return out.str();
}

// Arguments: the copies table, "size" or "identity", the number of permutations, and "1" for
// regions. Factor levels follow first appearance, which keeps the columns of `samples` in step
// with the rows of `structures`. Loci with fewer than two alleles are left out. The output has one
// "locus" line per locus, followed by a "p" line when permutations are asked for.
const char kAde4Script[] = R"(
args <- commandArgs(TRUE)
suppressMessages(library(ade4))
d <- read.delim(args[1], colClasses = c("character", "character", "character", "character", "numeric"))
size <- args[2] == "size"; nperm <- as.integer(args[3]); regions <- args[4] == "1"
set.seed(1)
for (l in unique(d$locus)) {
  x <- d[d$locus == l, ]
  inds <- unique(x$ind)
  al <- sort(unique(x$allele))
  if (length(al) < 2) next
  samples <- as.data.frame.matrix(table(factor(x$allele, levels = al), factor(x$ind, levels = inds)))
  first <- x[!duplicated(x$ind), ]
  structures <- data.frame(pop = factor(first$pop, levels = unique(first$pop)))
  if (regions) structures$region <- factor(first$region, levels = unique(first$region))
  dd <- if (size) dist(al) else as.dist(1 - diag(length(al)))
  a <- amova(samples, dd, structures)
  cat("locus", l, sprintf("%.17g", c(a$componentsofcovariance$Sigma, a$statphi$Phi)), sep = "\t"); cat("\n")
  if (nperm > 0) {
    r <- randtest(a, nrepet = nperm)
    cat("p", l, sprintf("%.17g", r$pvalue), sep = "\t"); cat("\n")
  }
}
)";

// One output line of the R script: `kind` is "locus" or "p", and the meaning of `values` depends
// on it.
struct PeerLine {
  std::string kind, locus;
  std::vector<double> values;
};

// `ok` is handed on to RunR, so callers must test it before they trust the number or content of
// the lines.
std::vector<PeerLine> RunAde4(const Design& d, const std::vector<std::string>& regionNames, int permutations,
                              bool* ok) {
  TempDir dir;
  WriteFile(dir.file("copies.tsv"), CopiesTable(d, regionNames));
  // The script reads these arguments by position, so both lists have to change together.
  const std::string out = RunR(kAde4Script,
                               {dir.file("copies.tsv"), d.distance == qvl::amova::Distance::Size ? "size" : "identity",
                                std::to_string(permutations), d.regions > 0 ? "1" : "0"},
                               ok);
  std::vector<PeerLine> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Two tab-separated texts come first and the remaining cells are numbers. std::stod throws on
    // a cell that is not a number, such as "NA", which ends the test with an exception.
    std::istringstream cells(line);
    PeerLine p;
    std::getline(cells, p.kind, '\t');
    std::getline(cells, p.locus, '\t');
    std::string v;
    while (std::getline(cells, v, '\t')) p.values.push_back(std::stod(v));
    lines.push_back(p);
  }
  return lines;
}

// nancycats with its 17 populations in three regions.
struct PeerCase {
  // Becomes part of the test name, so it may hold letters and digits but no spaces or dashes.
  const char* name;
  bool regions;
  bool size;
};

class AmovaPeer : public ::testing::TestWithParam<PeerCase> {};

// Fills `regionNames` even when no regions are wanted; CopiesTable then writes "none" and does not
// read them.
Design NancycatsDesign(bool withRegions, bool size, std::vector<std::string>& regionNames) {
  int columnFormat = 0;
  // Loaded on the first call and shared by all later ones, so the tests work on the designs and
  // leave the data set alone.
  static const std::unique_ptr<Datensatz> data = LoadDataFile(ExamplePath("nancycats.dat"), columnFormat);
  qvl::amova::Regions regions;
  const std::vector<std::string> pops = PopulationNames(*data);
  regions.names = {"west", "centre", "east"};
  // Index 0 to 4 is west, 5 to 10 centre and 11 to 16 east: five, six and six populations. The
  // unequal sizes also test the coefficients of an unbalanced design.
  for (std::size_t p = 0; p < pops.size(); ++p) regions.regionOf.push_back(p < 5 ? 0 : (p < 11 ? 1 : 2));
  regionNames = regions.names;
  return AmovaDesign(*data, withRegions ? &regions : nullptr, size);
}

TEST_P(AmovaPeer, EveryLocusEqualsAde4) {
  if (!HaveR({"ade4"})) GTEST_SKIP() << "R with ade4 is not installed (Debian r-base-core, CRAN ade4)";
  const PeerCase c = GetParam();
  std::vector<std::string> regionNames;
  const Design d = NancycatsDesign(c.regions, c.size, regionNames);
  const qvl::amova::Result r = qvl::amova::Run(d, 0, 1, 1);
  bool ok = false;
  const std::vector<PeerLine> peer = RunAde4(d, regionNames, 0, &ok);
  ASSERT_TRUE(ok);
  // Lines and loci are paired by position below. That works only if the script has left out no
  // locus, which equal counts confirm.
  ASSERT_EQ(peer.size(), d.loci.size());
  for (std::size_t l = 0; l < d.loci.size(); ++l) {
    const Table& t = r.loci[l];
    const std::vector<double>& v = peer[l].values;
    // ade4: the components top to bottom and the total, then Φ_IT, Φ_IS (, Φ_SC, Φ_CT) or Φ_ST.
    std::vector<double> mine;
    // Sources() gives only the sources of this design, so the same loop serves three components
    // without regions and four with them.
    for (qvl::amova::Source s : t.Sources()) mine.push_back(t.sigma[s]);
    mine.push_back(t.Total());
    mine.push_back(t.PhiOf(qvl::amova::kPhiIT));
    mine.push_back(t.PhiOf(qvl::amova::kPhiIS));
    if (c.regions) {
      mine.push_back(t.PhiOf(qvl::amova::kPhiSC));
      mine.push_back(t.PhiOf(qvl::amova::kPhiCT));
    } else {
      mine.push_back(t.PhiOf(qvl::amova::kPhiST));
    }
    // Seven values without regions (three components, the total, three ratios) and nine with them.
    // The test stops here on a mismatch, as the loop reads both vectors by the same index.
    ASSERT_EQ(v.size(), mine.size()) << d.loci[l].name;
    // The tolerance is relative for values above 1 and absolute below, so components close to zero
    // do not demand impossible precision.
    for (std::size_t k = 0; k < v.size(); ++k)
      EXPECT_NEAR(mine[k], v[k], 1e-9 * std::max(1.0, std::fabs(v[k]))) << d.loci[l].name << " value " << k;
  }
}

// Crosses regions and distance in all four combinations and names each test after its case instead
// of a number.
INSTANTIATE_TEST_SUITE_P(Nancycats, AmovaPeer,
                         ::testing::Values(PeerCase{"populations", false, false}, PeerCase{"regions", true, false},
                                           PeerCase{"sizes", false, true}, PeerCase{"regionsSizes", true, true}),
                         [](const ::testing::TestParamInfo<PeerCase>& i) { return i.param.name; });

TEST(AmovaPeerTests, PermutationPValuesAgreeWithRandtest) {
  if (!HaveR({"ade4"})) GTEST_SKIP() << "R with ade4 is not installed (Debian r-base-core, CRAN ade4)";
  std::vector<std::string> regionNames;
  Design d = NancycatsDesign(true, false, regionNames);
  // Three loci with four tests each give the twelve comparisons counted at the end.
  d.loci.resize(3);
  const int n = 999;
  const qvl::amova::Result r = qvl::amova::Run(d, n, 12345, 4);
  bool ok = false;
  const std::vector<PeerLine> peer = RunAde4(d, regionNames, n, &ok);
  ASSERT_TRUE(ok);
  // ade4's order: within samples, between samples, between populations, between regions.
  const qvl::amova::Source order[] = {qvl::amova::kWithinIndividuals, qvl::amova::kAmongIndividuals,
                                      qvl::amova::kAmongPopulationsWithinRegions, qvl::amova::kAmongRegions};
  int compared = 0;
  for (const PeerLine& p : peer) {
    // The script prints a "locus" line before each "p" line; only the latter holds p-values.
    if (p.kind != "p") continue;
    // The search has no end test: it relies on each name in the output having come from `d` by way
    // of the copies table.
    std::size_t l = 0;
    while (d.loci[l].name != p.locus) ++l;
    ASSERT_EQ(p.values.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const double mine = r.pLocus[l][order[k]], theirs = p.values[static_cast<std::size_t>(k)];
      // Both are Monte Carlo estimates of the same p: 4 standard errors of their difference.
      const double pm = 0.5 * (mine + theirs);
      // The difference of two independent estimates has the variance 2p(1 - p) / n. At p = 0.5 the
      // error is about 0.022 and the allowance about 0.09. The floor of 1 / n keeps the allowance
      // above zero when both estimates are 0 or 1.
      const double se = std::sqrt(std::max(pm * (1 - pm), 1.0 / n) * 2.0 / n);
      EXPECT_NEAR(mine, theirs, 4 * se) << p.locus << " test " << k;
      ++compared;
    }
  }
  // Without this count, output that held no "p" lines would pass.
  EXPECT_EQ(compared, 12);
}

TEST(AmovaKernel, PermutationsAreTheSameForEveryThreadCount) {
  std::vector<std::string> regionNames;
  Design d = NancycatsDesign(true, false, regionNames);
  // Both runs use 60 permutations and seed 99; only the last argument, the number of threads,
  // differs.
  const qvl::amova::Result one = qvl::amova::Run(d, 60, 99, 1);
  const qvl::amova::Result many = qvl::amova::Run(d, 60, 99, 7);
  // NaN (an untested source) as -1, so that equal vectors compare equal.
  auto defined = [](std::vector<double> v) {
    // NaN is unequal even to itself, so vectors holding one would never match. -1 cannot be
    // mistaken for a p-value.
    for (double& x : v) x = std::isnan(x) ? -1 : x;
    return v;
  };
  for (std::size_t l = 0; l < d.loci.size(); ++l)
    EXPECT_EQ(defined(one.pLocus[l]), defined(many.pLocus[l])) << d.loci[l].name;
  EXPECT_EQ(defined(one.pTotal), defined(many.pTotal));
  // Zero is not allowed: a tested source has a p-value above 0, however extreme its statistic is.
  for (double p : one.pTotal) EXPECT_TRUE(std::isnan(p) || (p > 0 && p <= 1));
}

}  // namespace
