/*
 * Checks the global F statistics and Gst at three levels: the calculation itself, the result file,
 * and the whole program started on a data file. Small data sets come with values worked out by
 * hand, and two example data sets are compared with reference tables. The direct tests build a
 * Session, set the heterozygosity flags and then call the calculation or the file writer. The
 * program tests run in a temporary folder and search the written text for the same reference
 * numbers, rounded as the file prints them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fstat/fstathelpers.h"
#include "fstb_fixture.h"

namespace {

using fstbtest::BuildData;
using fstbtest::Ind;
using fstbtest::Pop;
using fstbtest::Session;

// Undefined results carry this number and not NaN, so they can be compared and printed like any
// other value.
constexpr double kUndef = -32767.0;

// Three populations of two individuals. Locus L1 is worked by hand below,
// L2 is monomorphic, at L3 every population has one typed individual.
std::vector<Pop> HandPops() {
  // At L3 the second individual of each population is missing, which leaves one individual per
  // population: the sum of n is 3 and equals r = 3.
  return {
      {"A", {{"100/100 120/120 100/102"}, {"100/100 120/120 -/-"}}},
      {"B", {{"100/102 120/120 100/100"}, {"100/102 120/120 -/-"}}},
      {"C", {{"102/102 120/120 100/100"}, {"102/102 120/120 -/-"}}},
  };
}

// L1 by hand (observed heterozygosity): r = 3, n = 2 each, nbar = 2, nc = 2,
// pbar = 1/2 for both alleles, hbar = 1/3. Per allele s2 = 1/4, T = 1/12,
// a = 1/6, b = 1/6; with the heterozygote terms a = 1/2, b = -1/6, c = 1/3:
// Fst = 0.75, Fit = 0.5, Fis = -1. Ht = 1/2, Hs = 1/6, Ht(max) = 13/18:
// Gst = 2/3, Gst' = 13/15.
// L3: Ht = 5/18, Hs = 1/6, Ht(max) = 13/18: Gst = 0.4, Gst' = 0.52; r equals
// the sum of n, so no F values. Over loci: Gst = 1 - (1/3)/(7/9) = 4/7 and
// Gst' = (4/7)/(10/13).
TEST(GlobalFst, HandComputedComponents) {
  Session s(BuildData({"L1", "L2", "L3"}, HandPops()));
  s.obj().Settings.FstFlags = FF_H_OBS | FF_GLOBAL;
  CMatrix perLocus;
  // The caller sizes the matrix: one row each for Fst, Fit, Fis, Gst and Gst', in that order, and
  // one column per locus.
  perLocus.Create(5, 3);
  double fst, fit, fis, gst, gstP;
  ASSERT_EQ(0, FST_GLOBAL_WC84(s.obj(), fst, fit, fis, gst, gstP, &perLocus, s.obj().PopCounts, 3, 3));
  const double eps = 1e-12;
  // Only L1 contributes components, so the values over all loci are those of L1: a + b + c = 2/3,
  // Fst = (1/2) / (2/3), Fit = 1 - (1/3) / (2/3) and Fis = 1 - (1/3) / (1/6).
  EXPECT_NEAR(0.75, fst, eps);
  EXPECT_NEAR(0.5, fit, eps);
  EXPECT_NEAR(-1.0, fis, eps);
  // Heterozygosities are summed over loci before dividing: Hs = 1/6 + 1/6 and Ht = 1/2 + 5/18.
  // Averaging the locus values 2/3 and 0.4 would give 0.5333 instead of 4/7.
  EXPECT_NEAR(4.0 / 7.0, gst, eps);
  EXPECT_NEAR((4.0 / 7.0) / (10.0 / 13.0), gstP, eps);
  // L2 has no variation, so all its ratios are 0/0 and undefined. L3 lacks F values but still has
  // a Gst, which shows that the two groups are judged separately.
  const double expected[5][3] = {{0.75, kUndef, kUndef},
                                 {0.5, kUndef, kUndef},
                                 {-1.0, kUndef, kUndef},
                                 {2.0 / 3.0, kUndef, 0.4},
                                 {13.0 / 15.0, kUndef, 0.52}};
  for (int row = 0; row < 5; ++row)
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(expected[row][l], perLocus.Cell(row, l), eps) << row << "," << l;
}

TEST(GlobalFst, FileWithoutPermutations) {
  Session s(BuildData({"L1", "L2", "L3"}, HandPops()), 1, "hand.dat");
  s.obj().Settings.FstFlags = FF_H_OBS | FF_GLOBAL;
  ASSERT_EQ(0, FST_ALLGGLOBAL(s.obj(), qvl::Folder(s.path())));
  const std::string u = "-32767.000000";
  // The text is compared byte for byte: the "global Fit: " and "global Fis: " labels of a locus
  // have a blank before the tab, while "global Fst:" has none.
  std::string expected =
      "Global Fst of Datafile: hand.dat\n\n"
      "global Fst over all loci:\t0.750000\n"
      "global Fit over all loci:\t0.500000\n"
      "global Fis over all loci:\t-1.000000\n"
      "Gst over all loci:\t0.571429\n"
      "Gst' over all loci:\t0.742857\n"
      "Locus: L1\n"
      "L1\tglobal Fst:\t0.750000\nL1\tglobal Fit: \t0.500000\nL1\tglobal Fis: \t-1.000000\n"
      "L1\tGst:\t0.666667\nL1\tGst':\t0.866667\n"
      "Locus: L2\n"
      "L2\tglobal Fst:\t" +
      u + "\nL2\tglobal Fit: \t" + u + "\nL2\tglobal Fis: \t" + u +
      "\n"
      "L2\tGst:\t" +
      u + "\nL2\tGst':\t" + u +
      "\n"
      "Locus: L3\n"
      "L3\tglobal Fst:\t" +
      u + "\nL3\tglobal Fit: \t" + u + "\nL3\tglobal Fis: \t" + u +
      "\n"
      "L3\tGst:\t0.400000\nL3\tGst':\t0.520000\n";
  EXPECT_EQ(expected, s.Read("GlobFst.xls"));
  // Session sets the permutation count to 0, and without permutations the heterogeneity table is
  // not written.
  EXPECT_FALSE(s.Exists("LocusFHeterogeneity.xls"));
}

TEST(GlobalFst, DegenerateDataSets) {
  struct Case {
    const char* what;
    std::vector<Pop> pops;
    int ret;
    double fst, gst, gstP;
  };
  std::string fixedA = "100/100", fixedB = "102/102";
  // Ten homozygous individuals per population, so neither has any variation within it and all
  // variation lies between the two.
  std::vector<Ind> tenA(10, Ind{fixedA}), tenB(10, Ind{fixedB});
  const Case cases[] = {
      // b = c = 0 although a > 0: no F values; Gst = Gst' = 1.
      {"fixed for different alleles", {{"A", tenA}, {"B", tenB}}, 0, kUndef, 1.0, 1.0},
      {"one population", {{"A", {{"100/102"}, {"100/100"}}}}, 1, kUndef, kUndef, kUndef},
      // Only one population holds two copies: Gst' divides by zero.
      {"one sampled population", {{"A", {{"100/102"}, {"100/102"}}}, {"B", {{"-/-"}}}}, 0, kUndef, 0.0, kUndef},
  };
  // The return code separates the cases: a single population gives 1, while two populations of
  // which one has no data still give 0 with undefined F values.
  for (const Case& c : cases) {
    Session s(BuildData({"L1"}, c.pops));
    s.obj().Settings.FstFlags = FF_H_OBS;
    CMatrix perLocus;
    perLocus.Create(5, 1);
    double fst, fit, fis, gst, gstP;
    EXPECT_EQ(c.ret, FST_GLOBAL_WC84(s.obj(), fst, fit, fis, gst, gstP, &perLocus, s.obj().PopCounts, 1,
                                     s.obj().DataSet->GetPopAnzahl()))
        << c.what;
    // Exact comparison is fine for the F values because kUndef is expected in each case, a whole
    // number that a double holds exactly.
    EXPECT_EQ(c.fst, fst) << c.what;
    EXPECT_EQ(c.fst, fit) << c.what;
    EXPECT_NEAR(c.gst, gst, 1e-12) << c.what;
    EXPECT_NEAR(c.gstP, gstP, 1e-12) << c.what;
    for (double v : {fst, fit, fis, gst, gstP}) EXPECT_TRUE(std::isfinite(v)) << c.what;
  }
}

TEST(GlobalFst, OnePopulationFileAndTwoColumnNames) {
  auto data = BuildData({"L1"}, {{"A", {{"100/102"}, {"100/100"}}}});
  data->SetLociName2(1, "L1b");
  Session s(std::move(data), 2, "one.dat");
  s.obj().Settings.FstFlags = FF_H_OBS;
  FST_ALLGGLOBAL(s.obj(), qvl::Folder(s.path()));
  const std::string u = "-32767.000000";
  // The file is written in full even for one population, for which the calculation itself returns
  // 1. The second locus name appears only in the heading, and the value lines keep the first name.
  EXPECT_EQ(
      "Global Fst of Datafile: one.dat\n\n"
      "global Fst over all loci:\t" +
          u + "\nglobal Fit over all loci:\t" + u + "\nglobal Fis over all loci:\t" + u + "\nGst over all loci:\t" + u +
          "\nGst' over all loci:\t" + u +
          "\nLocus: L1  /  L1b\n"
          "L1\tglobal Fst:\t" +
          u + "\nL1\tglobal Fit: \t" + u + "\nL1\tglobal Fis: \t" + u + "\nL1\tGst:\t" + u + "\nL1\tGst':\t" + u + "\n",
      s.Read("GlobFst.xls"));
}

// The heterozygosity choice per population: observed, expected, or
// expected only for populations with haploid-flagged data. One locus, two
// populations; B is marked haploid in the third case.
TEST(GlobalFst, HeterozygosityChoice) {
  auto pops = [](bool haploidB) {
    std::vector<Pop> p = {{"A", {{"100/102"}, {"100/102"}, {"102/102"}}},
                          {"B", {{"100/100"}, {"100/102"}, {"100/100"}}}};
    // Only the mark changes and the genotypes stay the same, so differences between the runs come
    // from how flagged data are treated.
    for (Ind& ind : p[1].inds) ind.haploid = haploidB;
    return p;
  };
  auto fisOf = [&](std::uint32_t flags, bool haploidB) {
    Session s(BuildData({"L1"}, pops(haploidB)));
    s.obj().Settings.FstFlags = flags;
    double fst, fit, fis, gst, gstP;
    // The per-locus matrix is optional: with a null pointer only the values over all loci are
    // returned.
    FST_GLOBAL_WC84(s.obj(), fst, fit, fis, gst, gstP, nullptr, s.obj().PopCounts, 1, 2);
    return fis;
  };
  const double obs = fisOf(FF_H_OBS, false);
  const double exp = fisOf(FF_H_EXP, false);
  // The equalities below would show nothing if the two choices happened to give the same Fis for
  // these data.
  EXPECT_NE(obs, exp);
  EXPECT_EQ(obs, fisOf(FF_H_AUTO, false));            // nobody inbred: observed
  EXPECT_EQ(obs, fisOf(0, false));                    // no bit acts as automatic
  EXPECT_EQ(obs, fisOf(FF_H_OBS | FF_H_EXP, false));  // observed wins
  // B inbred: its H is the expected one (with the haploid weight), A keeps
  // the observed one, so the result is neither of the two uniform choices.
  const double mixed = fisOf(FF_H_AUTO, true);
  // Both uniform choices are computed with B marked as well, so that the difference comes from the
  // choice of heterozygosity and not from the mark itself.
  EXPECT_NE(mixed, fisOf(FF_H_OBS, true));
  EXPECT_NE(mixed, fisOf(FF_H_EXP, true));
}

// ---- agreement with the reference values of a correct WC84 ----

struct RefRow {
  double fst, fit, fis;
};

// Reads a tab-separated table into a map keyed by the first cell of each row, which is a locus
// name or the name of a summary row. If a name occurs twice, the later row wins.
std::map<std::string, RefRow> ReadReference(const std::string& path) {
  std::map<std::string, RefRow> rows;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> header;
  {
    std::istringstream h(line);
    std::string f;
    while (std::getline(h, f, '\t')) header.push_back(f);
  }
  // Columns are found by their header names, so their order in the reference file is free. A
  // missing name records a test failure but does not stop the reading, and index 0 is returned
  // only to let it go on.
  auto col = [&](const std::string& name) {
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    ADD_FAILURE() << "no column " << name;
    return std::size_t{0};
  };
  const std::size_t cFst = col("wc84_Fst"), cFit = col("wc84_Fit"), cFis = col("Fis");
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream l(line);
    std::string cell;
    while (std::getline(l, cell, '\t')) f.push_back(cell);
    if (f.size() <= cFit) continue;
    // The conversion by atof turns text that is not a number into 0 without any error, so such a
    // cell would show up only as a mismatch later.
    rows[f[0]] = {std::atof(f[cFst].c_str()), std::atof(f[cFit].c_str()), std::atof(f[cFis].c_str())};
  }
  return rows;
}

// The parameter is the base name shared by an example data file and its reference table.
class GlobalFstReference : public ::testing::TestWithParam<const char*> {};

TEST_P(GlobalFstReference, AgreesWithWeirCockerham) {
  const std::string name = GetParam();
  int columnFormat = 0;
  // The loader sets columnFormat, and the session below needs that value, so the file has to be
  // loaded first.
  auto data = fstbtest::LoadDataFile(qvltest::ExamplePath(name + ".dat"), columnFormat);
  const auto ref = ReadReference(qvltest::ExamplePath("reference/" + name + ".wc84_global.tsv"));
  Session s(std::move(data), columnFormat);
  AnalyseDataObj& o = s.obj();
  // Takes the flags from fresh default settings. The check on the next line stops the test if the
  // default is no longer the observed heterozygosity that the reference is compared under.
  o.Settings.FstFlags = RunSettings{}.FstFlags;  // default: observed heterozygosity
  ASSERT_TRUE(o.Settings.FstFlags & FF_H_OBS);
  const int nLoci = o.LociCount;
  CMatrix perLocus;
  perLocus.Create(5, nLoci);
  double fst, fit, fis, gst, gstP;
  ASSERT_EQ(0, FST_GLOBAL_WC84(o, fst, fit, fis, gst, gstP, &perLocus, o.PopCounts, nLoci, o.DataSet->GetPopAnzahl()));
  // The reference prints 12 significant digits.
  auto close = [](double want, double got) { return std::fabs(want - got) <= 1e-11 * std::fabs(want) + 1e-13; };
  for (int l = 0; l < nLoci; ++l) {
    // Locus names are fetched with 1-based numbers, while the columns of perLocus count from 0.
    // Matching by name keeps the test independent of the row order in the reference.
    const std::string locus = o.DataSet->GetLociName(l + 1);
    ASSERT_TRUE(ref.count(locus)) << locus;
    const RefRow& r = ref.at(locus);
    // For a reference value of 0.08 the allowed difference is 1e-11 * 0.08 + 1e-13 = 9e-13. The
    // absolute part keeps the test usable when the reference is 0, where the relative part
    // vanishes.
    EXPECT_PRED2(close, r.fst, perLocus.Cell(0, l)) << locus;
    EXPECT_PRED2(close, r.fit, perLocus.Cell(1, l)) << locus;
    EXPECT_PRED2(close, r.fis, perLocus.Cell(2, l)) << locus;
  }
  // The row with this name holds the values over all loci and is checked against the returned
  // totals, not against a column of perLocus.
  const RefRow& all = ref.at("ALL_sum_over_loci");
  EXPECT_PRED2(close, all.fst, fst);
  EXPECT_PRED2(close, all.fit, fit);
  EXPECT_PRED2(close, all.fis, fis);
}

INSTANTIATE_TEST_SUITE_P(RealData, GlobalFstReference, ::testing::Values("nancycats", "swallowtails"));

}  // namespace

namespace {

// The whole program on a copy of the data: "GlobFst.xls" prints the
// reference values rounded to six decimals, and a fixed seed gives the same
// file twice.
std::string RunGlobal(const std::string& name, const std::vector<std::string>& extra, std::string* gstFile = nullptr) {
  // Each call works in a directory of its own, so two runs cannot pick up each other's results.
  // The files are read into strings before the directory object goes out of scope.
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file(name + ".dat"), qvltest::ReadFile(qvltest::ExamplePath(name + ".dat")));
  std::vector<std::string> args = {"-i", name + ".dat", "-fst"};
  args.insert(args.end(), extra.begin(), extra.end());
  qvltest::RunResult run = qvltest::RunQvl(args, dir.path());
  EXPECT_NE(-1, run.status);
  if (gstFile != nullptr) *gstFile = qvltest::ReadFile(dir.file(name + ".dat_QVLresult00/Single_data/GST.xls"));
  return qvltest::ReadFile(dir.file(name + ".dat_QVLresult00/F-Statistic/GlobFst.xls"));
}

// Uses "%f", six decimals, to match the number format of the result file. The buffer is ample for
// statistics of this size, and snprintf would cut a longer number instead of overrunning it.
std::string Printed(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(GlobalFstProgram, PrintsTheReferenceValues) {
  for (const std::string name : {"nancycats", "swallowtails"}) {
    std::string gstFile;
    const std::string file = RunGlobal(name, {"n=0"}, &gstFile);
    ASSERT_FALSE(file.empty()) << name;
    // Without populations of a single copy and without monomorphic loci the
    // pooled Gst and Gst' equal those of the descriptive statistics.
    const std::size_t nei = gstFile.find("Gst Nei\t");
    ASSERT_NE(std::string::npos, nei) << name;
    // Takes the rest of the line after the eight characters of "Gst Nei\t". With nei = 100 and the
    // line break at 125, that is 125 - 100 - 8 = 17 characters: two numbers of eight characters
    // and the tab between them.
    const std::string neiLine = gstFile.substr(nei + 8, gstFile.find('\n', nei) - nei - 8);
    const std::string gst = neiLine.substr(0, neiLine.find('\t'));
    // Everything after the first tab counts as Gst', so the line may hold no third column.
    const std::string gstPrime = neiLine.substr(neiLine.find('\t') + 1);
    EXPECT_NE(std::string::npos, file.find("Gst over all loci:\t" + gst + "\n")) << name << " " << gst;
    EXPECT_NE(std::string::npos, file.find("Gst' over all loci:\t" + gstPrime + "\n")) << name << " " << gstPrime;
    const auto ref = ReadReference(qvltest::ExamplePath("reference/" + name + ".wc84_global.tsv"));
    const RefRow& all = ref.at("ALL_sum_over_loci");
    // The line break is part of the searched text, so a number in the file with further digits
    // does not match by its beginning alone.
    EXPECT_NE(std::string::npos, file.find("global Fst over all loci:\t" + Printed(all.fst) + "\n")) << name;
    EXPECT_NE(std::string::npos, file.find("global Fit over all loci:\t" + Printed(all.fit) + "\n")) << name;
    EXPECT_NE(std::string::npos, file.find("global Fis over all loci:\t" + Printed(all.fis) + "\n")) << name;
    for (const auto& [locus, r] : ref) {
      // Summary rows begin with "ALL_" and are not loci, so the file has no locus lines for them.
      // Calling rfind with position 0 tests just the start of the name.
      if (locus.rfind("ALL_", 0) == 0) continue;
      EXPECT_NE(std::string::npos, file.find(locus + "\tglobal Fst:\t" + Printed(r.fst) + "\n")) << locus;
      EXPECT_NE(std::string::npos, file.find(locus + "\tglobal Fit: \t" + Printed(r.fit) + "\n")) << locus;
      EXPECT_NE(std::string::npos, file.find(locus + "\tglobal Fis: \t" + Printed(r.fis) + "\n")) << locus;
    }
  }
}

// The hand-computed data set of HandComputedComponents as a two-column
// data file, read by the program's own reader.
TEST(GlobalFstProgram, HandDataSetThroughTheReader) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("hand3.dat"), qvltest::ReadFile(qvltest::DataPath("fstat/b/hand3.dat")));
  qvltest::RunQvl({"-i", "hand3.dat", "-fst", "n=0"}, dir.path());
  const std::string u = "-32767.000000";
  // The numbers must equal those of FileWithoutPermutations. Only the data file name and the
  // headings with second locus names differ, so a deviation in the values points to the reading of
  // the file and not to the calculation.
  EXPECT_EQ(
      "Global Fst of Datafile: hand3.dat\n\n"
      "global Fst over all loci:\t0.750000\nglobal Fit over all loci:\t0.500000\n"
      "global Fis over all loci:\t-1.000000\nGst over all loci:\t0.571429\n"
      "Gst' over all loci:\t0.742857\n"
      "Locus: L1  /  L1b\n"
      "L1\tglobal Fst:\t0.750000\nL1\tglobal Fit: \t0.500000\nL1\tglobal Fis: \t-1.000000\n"
      "L1\tGst:\t0.666667\nL1\tGst':\t0.866667\n"
      "Locus: L2  /  L2b\n"
      "L2\tglobal Fst:\t" +
          u + "\nL2\tglobal Fit: \t" + u + "\nL2\tglobal Fis: \t" + u + "\nL2\tGst:\t" + u + "\nL2\tGst':\t" + u +
          "\n"
          "Locus: L3  /  L3b\n"
          "L3\tglobal Fst:\t" +
          u + "\nL3\tglobal Fit: \t" + u + "\nL3\tglobal Fis: \t" + u + "\nL3\tGst:\t0.400000\nL3\tGst':\t0.520000\n",
      qvltest::ReadFile(dir.file("hand3.dat_QVLresult00/F-Statistic/GlobFst.xls")));
}

TEST(GlobalFstProgram, FixedSeedGivesTheSameFile) {
  const std::string first = RunGlobal("nancycats", {"n=200", "-seed", "7"});
  const std::string second = RunGlobal("nancycats", {"n=200", "-seed", "7"});
  // Confirms that the permutations were really requested and reported. Without this, two files
  // written without random draws would agree whatever the seed does.
  ASSERT_NE(std::string::npos, first.find("Number of permutations is: 200\n"));
  EXPECT_EQ(first, second);
}

}  // namespace
