// The individuals' names of Genepop and Structure files: kept in the data
// set, shown in the report, written to Genepop_sizes.gen, which Biopython,
// adegenet and the program's own reader read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/loaddata.h"
#include "e2e_support.h"
#include "peers.h"
#include "testsupport.h"

namespace {

const std::vector<std::string> kStructureWords = {"-informat", "structure", "rows=1",   "label=1",
                                                  "pop=2",     "loci=3",    "markers=1"};

// Runs qvl on a fixture copied into `dir` with the given options.
qvltest::RunResult RunOn(const qvltest::TempDir& dir, const std::string& fixture, std::vector<std::string> options) {
  apptest::CopyFixture(fixture, dir.path(), fixture);
  std::vector<std::string> args = {"-i", fixture, "-quiet", "-seed", "1"};
  if (fixture == "ids.str") args.insert(args.end(), kStructureWords.begin(), kStructureWords.end());
  args.insert(args.end(), options.begin(), options.end());
  return qvltest::RunQvl(args, dir.path());
}

// Hand-worked on the fixture: WA-018 and ZB-102 have the same genotypes
// (Dps 0, the only such pair); WA-017 and ZB-101 share no allele (Dps 1),
// the first of the pairs that far apart.
TEST(ForeignNames, ReportNamesTheIndividualsByTheirIds) {
  for (const char* fixture : {"ids.gen", "ids.str"}) {
    SCOPED_TRACE(fixture);
    qvltest::TempDir dir;
    qvltest::RunResult r = RunOn(dir, fixture, {"-dist", "individual", "POSA"});
    ASSERT_EQ(r.status, 1) << r.output;
    const std::string folder = std::string(fixture) + "_QVLresult00/";
    EXPECT_NE(qvltest::ReadFile(dir.file(folder + "report.html"))
                  .find("Closest pair: WA-018 and ZB-102; most distant pair: WA-017 and ZB-101."),
              std::string::npos);
    // The matrices keep their labels of population name and number.
    // (the Genepop file's first population is named after its last
    // individual, WA-019; the Structure file's after its column, 1).
    const std::string matrix = qvltest::ReadFile(dir.file(folder + "Distance_data/POSA_Ind.txt"));
    const bool genepop = std::string(fixture) == "ids.gen";
    EXPECT_EQ(matrix.substr(0, 11), genepop ? "6\nWA-01001 " : "6\n    1001 ") << matrix;
    EXPECT_EQ(matrix.find("WA-017"), std::string::npos) << matrix;
  }
}

// Without own IDs the display name is the matrices' label.
TEST(ForeignNames, DisplayNameFallsBackToTheMatrixLabel) {
  Datensatz data;
  data.init(1);
  data.AddPopulation("Ab", 4);
  data.AddPopulation("Cdefgh", 4);
  data.SetIndividualIds({{"", "x-2"}, {}});
  EXPECT_EQ(data.IndividualName(1, 0), "   Ab001");
  EXPECT_EQ(data.IndividualName(1, 1), "x-2");
  EXPECT_EQ(data.IndividualName(2, 0), "Cdefg001");
  EXPECT_EQ(data.IndividualId(2, 0), "");
  data.SetIndividualIds({{"", ""}});
  EXPECT_FALSE(data.HasIndividualIds());
}

const char kSizesOfIds[] =
    "\tPopulation names:\tWA-019\tZB-103\n"
    "L1\nL2\nL3\n"
    "Pop\n"
    "WA-017, 120124 088090 150152\n"
    "WA-018, 120132 088094 150162\n"
    "WA-019, 124124 090090 000000\n"
    "Pop\n"
    "ZB-101, 130132 092094 160162\n"
    "ZB-102, 120132 088094 150162\n"
    "ZB-103, 132132 094094 162162\n";

TEST(GenepopSizes, OwnNamesSizesAndPopulationNames) {
  qvltest::TempDir dir;
  qvltest::RunResult r = RunOn(dir, "ids.gen", {"-format", "genepop-sizes"});
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string text = qvltest::ReadFile(dir.file("ids.gen_QVLresult00/Formats&Data/Genepop_sizes.gen"));
  EXPECT_EQ(text, "Genepop file with allele sizes written by Quorvel from ids.gen" + std::string(kSizesOfIds));
}

// Individuals without own names are named after their population and number.
TEST(GenepopSizes, PopulationNameAndNumberWithoutOwnNames) {
  qvltest::TempDir dir;
  qvltest::RunResult r = RunOn(dir, "small.dat", {"-format", "genepop-sizes"});
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string text = qvltest::ReadFile(dir.file("small.dat_QVLresult00/Formats&Data/Genepop_sizes.gen"));
  EXPECT_NE(text.find("\tPopulation names:\tPopA\tPopB\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPop\nPopA_1, "), std::string::npos) << text;
  EXPECT_NE(text.find("\nPop\nPopB_1, "), std::string::npos) << text;
}

TEST(GenepopSizes, SizeAboveThreeDigitsIsAnErrorNamingTheLocus) {
  qvltest::TempDir dir;
  qvltest::RunResult r = RunOn(dir, "bigsize.dat", {"-format", "genepop-sizes"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Genepop_sizes.gen is not written: locus Big has the allele size 1002"), std::string::npos)
      << r.output;
  EXPECT_FALSE(qvltest::FileExists(dir.file("bigsize.dat_QVLresult00/Formats&Data/Genepop_sizes.gen")));
}

// Loads a data file as the command line does (into a new result folder beside it).
std::unique_ptr<AnalyseDataObj> Load(const std::string& path) {
  ::testing::internal::CaptureStdout();
  std::unique_ptr<AnalyseDataObj> data = LoadDataSet(path, "", nullptr);
  ::testing::internal::GetCapturedStdout();
  return data;
}

// Read back through -i, the file gives the data set it was written from:
// loci, populations with their names, individuals with their names and
// both alleles (group and repeat unit aside).
TEST(GenepopSizes, ReadBackGivesTheSameDataSet) {
  for (const char* fixture : {"ids.gen", "nancycats.dat"}) {
    SCOPED_TRACE(fixture);
    qvltest::KeepCwd keep;
    qvltest::TempDir dir;
    const bool cats = std::string(fixture) == "nancycats.dat";
    if (cats)
      qvltest::WriteFile(dir.file(fixture), qvltest::ReadFile(qvltest::ExamplePath(fixture)));
    else
      apptest::CopyFixture(fixture, dir.path(), fixture);
    std::unique_ptr<AnalyseDataObj> original = Load(dir.file(fixture));
    ASSERT_TRUE(original);
    ASSERT_EQ(original->MakeGenepopSizes(), 0);
    const std::string written = dir.file(std::string(fixture) + "_QVLresult00/Formats&Data/Genepop_sizes.gen");
    std::unique_ptr<AnalyseDataObj> back = Load(written);
    ASSERT_TRUE(back);
    const Datensatz& a = *original->DataSet;
    const Datensatz& b = *back->DataSet;
    ASSERT_EQ(b.GetLociAnzahl(), a.GetLociAnzahl());
    ASSERT_EQ(b.GetPopAnzahl(), a.GetPopAnzahl());
    for (int l = 1; l <= a.GetLociAnzahl(); ++l) EXPECT_EQ(b.GetLociName(l), a.GetLociName(l));
    for (int p = 1; p <= a.GetPopAnzahl(); ++p) {
      EXPECT_EQ(b.GetPopName(p), a.GetPopName(p));
      ASSERT_EQ(b.GetAnzDatenChromosome(p), a.GetAnzDatenChromosome(p));
      for (int j = 0; j < a.GetAnzDatenChromosome(p) / 2; ++j) {
        EXPECT_EQ(b.IndividualName(p, j),
                  cats ? a.GetPopName(p) + "_" + std::to_string(j + 1) : a.IndividualName(p, j));
        for (int l = 1; l <= a.GetLociAnzahl(); ++l)
          for (int k = 2 * j; k <= 2 * j + 1; ++k)
            EXPECT_EQ(b.Locus(l).GetDataChromosom(p, k), a.Locus(l).GetDataChromosom(p, k))
                << "pop " << p << " locus " << l << " copy " << k;
      }
    }
  }
}

std::string RunCommand(const std::string& command, int& status) {
  return qvltest::ShellOutput(command + " 2>&1", &status);
}

// The fixture's individuals as the Genepop dump script prints them.
const char kDumpOfIds[] =
    "3 2 L1 L2 L3\n"
    "0 WA-017 120/124 88/90 150/152\n"
    "0 WA-018 120/132 88/94 150/162\n"
    "0 WA-019 124/124 90/90 0/0\n"
    "1 ZB-101 130/132 92/94 160/162\n"
    "1 ZB-102 120/132 88/94 150/162\n"
    "1 ZB-103 132/132 94/94 162/162\n";

TEST(GenepopSizes, ReadByBiopython) {
  int status = 0;
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  RunCommand("/usr/bin/python3 -c 'import Bio.PopGen.GenePop'", status);
  if (status != 0) GTEST_SKIP() << "Biopython (Debian package python3-biopython) is not installed";
  qvltest::TempDir dir;
  ASSERT_EQ(RunOn(dir, "ids.gen", {"-format", "genepop-sizes"}).status, 1);
  const std::string out = RunCommand("/usr/bin/python3 " + qvltest::DataPath("convert/genepop_dump.py") + " '" +
                                         dir.file("ids.gen_QVLresult00/Formats&Data/Genepop_sizes.gen") + "'",
                                     status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, kDumpOfIds);
}

TEST(GenepopSizes, ReadByAdegenet) {
  int status = 0;
  RunCommand("Rscript -e 'suppressMessages(library(adegenet))'", status);
  if (status != 0) GTEST_SKIP() << "R with the package adegenet is not installed";
  qvltest::TempDir dir;
  ASSERT_EQ(RunOn(dir, "ids.gen", {"-format", "genepop-sizes"}).status, 1);
  const std::string file = dir.file("ids.gen_QVLresult00/Formats&Data/Genepop_sizes.gen");
  // Every warning of the reader is printed (duplicate names among them),
  // then the individuals, populations and the genotypes of two of them.
  const std::string script =
      "suppressMessages(library(adegenet)); "
      "x <- withCallingHandlers(read.genepop(\"" +
      file +
      "\", ncode = 3L, quiet = TRUE), "
      "warning = function(w) { cat(\"warning:\", conditionMessage(w), \"\\n\"); invokeRestart(\"muffleWarning\") }); "
      "cat(nInd(x), nLoc(x), indNames(x), \"\\n\"); cat(as.integer(table(pop(x))), \"\\n\"); "
      "g <- genind2df(x, sep = \"/\"); cat(g[\"WA-019\", \"L1\"], g[\"ZB-102\", \"L3\"], is.na(g[\"WA-019\", \"L3\"]), "
      "\"\\n\")";
  const std::string out = RunCommand("Rscript -e '" + script + "'", status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "6 3 WA-017 WA-018 WA-019 ZB-101 ZB-102 ZB-103 \n"
            "3 3 \n"
            "124/124 150/162 TRUE \n");
}

}  // namespace
