// Isolation by distance: the coordinates file and its errors, the
// distances, the regression and Mantel correlation against literal values
// and against R (vegan::mantel, lm) on the same numbers, the Mantel
// p-value against full enumeration, the pair Fst bit for bit as the
// pairwise F-statistics give it, and whole runs (threads, seed, the shared
// Structure sub-folder, the command line).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "../fstat/pair_testdata.h"
#include "app/cczqvl.h"
#include "datasets.h"
#include "ibd/coordinates.h"
#include "ibd/ibdkernel.h"
#include "numeric/workers.h"
#include "output/analysisfolders.h"
#include "output/resultfolder.h"

namespace {

using qvl::ibd::Point;

// Points come back in the order of the name list passed in, not in file order: A stands on the
// last line yet lands in points[0], and B from the first line in points[1]. The line for Z, a name
// not in the list, is passed over without an error.
TEST(IbdCoordinates, ReadsTheFile) {
  std::vector<Point> points;
  std::string error;
  // CR LF line ends, an empty line, a population the data does not hold, blanks around numbers.
  ASSERT_TRUE(qvl::ibd::ReadCoordinates("B\t3\t4\r\n\nZ\t0\t0\nA\t-1.5\t 2e1 \n", {"A", "B"}, false, points, error))
      << error;
  EXPECT_EQ(points[0].first, -1.5);
  EXPECT_EQ(points[0].second, 20);
  EXPECT_EQ(points[1].first, 3);
  EXPECT_EQ(points[1].second, 4);
}

// Each case is read against the names A and B, and its message is searched as a substring, so an
// entry may give only the beginning of the full text, as "four fields" does.
TEST(IbdCoordinates, ErrorsNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    bool latlon;
    std::string message;
  };
  const Case cases[] = {
      {"not a number", "A\t1\t2\nB\t1\tabc\n", false, "line 2: \"abc\" is not a number"},
      {"number with text", "A\t1x\t2\nB\t1\t2\n", false, "line 1: \"1x\" is not a number"},
      {"empty coordinate", "A\t\t2\nB\t1\t2\n", false, "line 1: \"\" is not a number"},
      {"infinite", "A\tinf\t2\nB\t1\t2\n", false, "line 1: \"inf\" is not a number"},
      {"two fields", "A\t1\t2\n\nB 1 2\n", false,
       "line 3: expected a population name and two coordinates separated by tabs, found 1 field"},
      {"four fields", "A\t1\t2\t3\nB\t1\t2\n", false, "line 1: expected a population name and two coordinates"},
      {"duplicate", "A\t1\t2\nB\t1\t2\nA\t5\t5\n", false, "line 3: population \"A\" is named twice (first on line 1)"},
      {"missing", "A\t1\t2\nC\t1\t2\n", false, "no line names population \"B\" of the data file"},
      {"latitude", "A\t91\t2\nB\t1\t2\n", true, "line 1: latitude 91 is outside -90 ... 90 degrees"},
      {"longitude", "A\t1\t2\nB\t1\t-180.5\n", true, "line 2: longitude -180.5 is outside -180 ... 180 degrees"},
  };
  // points and error are made anew in each pass, so a message left from one case cannot satisfy
  // the next.
  for (const Case& c : cases) {
    std::vector<Point> points;
    std::string error;
    EXPECT_FALSE(qvl::ibd::ReadCoordinates(c.text, {"A", "B"}, c.latlon, points, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  // 91 is a valid x coordinate.
  std::vector<Point> points;
  std::string error;
  // The same text as the latitude case with latlon false: the range check must depend on that
  // flag.
  EXPECT_TRUE(qvl::ibd::ReadCoordinates("A\t91\t2\nB\t1\t2\n", {"A", "B"}, false, points, error));
}

// With the last argument true, a point is latitude then longitude in degrees and the result is in
// kilometres; with false, the two numbers are plain x and y.
TEST(IbdDistance, EuclideanAndGreatCircle) {
  EXPECT_EQ(qvl::ibd::Distance({0, 0}, {3, 4}, false), 5);
  // A quarter of a great circle is pi/2 times the radius. It serves as the yardstick below: 90
  // degrees along the equator, equator to pole whatever the pole's longitude, and twice that for
  // opposite points such as (-45, 0) and (45, 180).
  const double quarter = 3.14159265358979323846 / 2 * qvl::ibd::kEarthRadiusKm;  // 10007.5 km
  EXPECT_NEAR(qvl::ibd::Distance({0, 0}, {0, 90}, true), quarter, 1e-9);
  EXPECT_NEAR(qvl::ibd::Distance({0, 10}, {90, -120}, true), quarter, 1e-9);
  EXPECT_NEAR(qvl::ibd::Distance({-45, 0}, {45, 180}, true), 2 * quarter, 1e-6);
  // One degree of longitude at 60 degrees north: cos(60) = 1/2 of a degree on the equator, nearly.
  EXPECT_NEAR(qvl::ibd::Distance({60, 0}, {60, 1}, true), quarter / 90 / 2, 1e-3);
  // Equal points must give exactly zero; a NaN would fail this comparison too.
  EXPECT_EQ(qvl::ibd::Distance({12.5, 7}, {12.5, 7}, true), 0);
}

// x = 1 2 3 4, y = 2 4 5 8: means 2.5 and 4.75, Sxx = 5, Sxy = 9.5,
// Syy = 18.75: slope 1.9, intercept 0, r = 9.5 / sqrt(93.75).
TEST(IbdLine, LeastSquaresByHand) {
  const double nan = std::nan("");
  // A NaN in either vector drops the whole pair: the third point (NaN, 1) and the sixth (7, NaN)
  // go, which leaves the four points worked out above and n = 4.
  const qvl::ibd::Line line = qvl::ibd::FitLine({1, 2, nan, 3, 4, 7}, {2, 4, 1, 5, 8, nan});
  EXPECT_EQ(line.n, 4);
  EXPECT_NEAR(line.slope, 1.9, 1e-15);
  EXPECT_NEAR(line.intercept, 0, 1e-14);
  EXPECT_NEAR(line.r, 9.5 / std::sqrt(93.75), 1e-15);
  // With all x equal, Sxx is 0 and no slope exists, so the answer is NaN rather than an infinite
  // or arbitrary number.
  EXPECT_TRUE(std::isnan(qvl::ibd::FitLine({1, 1, 1}, {1, 2, 3}).slope));
  // Fst/(1-Fst) would divide by zero at 1. NaN is the mark for it, and FitLine leaves such pairs
  // out.
  EXPECT_TRUE(std::isnan(qvl::ibd::GeneticDistance(1.0)));
  // 0.2 / 0.8 = 0.25.
  EXPECT_EQ(qvl::ibd::GeneticDistance(0.2), 0.25);
}

// Four populations: 4! = 24 arrangements of the geographic matrix, every
// one equally likely; the Monte Carlo p-value agrees with the share of them
// whose correlation reaches the observed one within two standard errors.
TEST(IbdMantel, PermutationPValueAgainstFullEnumeration) {
  const int pops = 4;
  // The geographic distances are the full symmetric 4 x 4 matrix, row by row, so that populations
  // can be rearranged by index; the genetic ones are just the six pairs above the diagonal.
  const std::vector<double> geo = {0, 1, 4, 6, 1, 0, 2, 5, 4, 2, 0, 3, 6, 5, 3, 0};
  const std::vector<double> y = {0.1, 0.5, 0.4, 0.2, 0.7, 0.3};  // pairs (0,1) (0,2) (0,3) (1,2) (1,3) (2,3)
  std::vector<int> order = {0, 1, 2, 3};
  // Rows and columns of the geographic matrix are rearranged together while y keeps its order.
  // With o = {1, 0, 2, 3}, pair (0,2) reads geo[1 * 4 + 2] = 2 instead of 4. Shuffling the six
  // distances freely would be a different test, as distances sharing a population would come
  // apart.
  const auto r = [&](const std::vector<int>& o) {
    std::vector<double> x;
    for (int i = 0; i < pops; ++i)
      for (int j = i + 1; j < pops; ++j) x.push_back(geo[static_cast<std::size_t>(o[i] * pops + o[j])]);
    return qvl::ibd::FitLine(x, y).r;
  };
  // This has to be taken while order is still sorted: it is the correlation of the data as given,
  // and next_permutation reaches all arrangements only when it starts from the sorted one.
  const double observed = r(order);
  int atLeast = 0, all = 0;
  do {
    // The unchanged arrangement is among those counted and ties with observed, so the exact share
    // is at least 1/24.
    atLeast += r(order) >= observed ? 1 : 0;
    ++all;
  } while (std::next_permutation(order.begin(), order.end()));
  ASSERT_EQ(all, 24);
  const double exact = static_cast<double>(atLeast) / all;
  qvl::WorkerPool one(1), four(4);
  // The seed is fixed, so the comparison with the exact value gives the same outcome in each run
  // and cannot fail now and then by chance.
  const qvl::ibd::MantelResult m = qvl::ibd::Mantel(geo, y, pops, 20000, qvl::StreamRandom(9, "ibd"), four);
  EXPECT_EQ(m.r, observed);
  EXPECT_NEAR(m.p, exact, 2 * m.se) << "exact " << exact << " Monte Carlo " << m.p << " se " << m.se;
  // A standard error of zero would turn the tolerance above into a demand for equality.
  EXPECT_GT(m.se, 0);
  // The same seed draws the same permutations, whatever the thread count.
  EXPECT_EQ(qvl::ibd::Mantel(geo, y, pops, 20000, qvl::StreamRandom(9, "ibd"), one).p, m.p);
}

// The pair Fst of the cached components equals, bit for bit, the pairwise
// F-statistics' value, with observed and with expected heterozygosity.
TEST(IbdPairFst, EqualsThePairwiseFStatistics) {
  for (const char* file : {"nancycats.dat", "swallowtails.dat"})
    for (const std::uint32_t h : {FF_H_OBS, FF_H_EXP}) {
      AnalyseDataObj obj;
      pairtest::LoadDat(pairtest::ExampleData(file), obj);
      // The bits for the kind of heterozygosity are cleared before h is set, so that just one kind
      // is chosen and the other default flags stay. The same h goes to HetChoiceFromFlags below,
      // which keeps both computations on the same estimate.
      obj.Settings.FstFlags = (pairtest::kDefaultFst & ~FF_H_KIND) | h;
      pairtest::PairMatrices r;
      pairtest::RunPairs(obj, r);
      qvl::WorkerPool pool(3);
      const qvl::ibd::PairComponents components(obj.PopCounts, qvl::fst::HetChoiceFromFlags(h), pool);
      const std::vector<double> fst = components.Fst();
      const int p = obj.PopulationCount;
      ASSERT_EQ(components.pairs(), p * (p - 1) / 2);
      // k walks the pairs above the diagonal row by row, (0,1), (0,2), ... (1,2), ..., the order
      // in which Fst() lists its values. The loops over i and j must keep this order.
      std::size_t k = 0;
      for (int i = 0; i < p; ++i)
        for (int j = i + 1; j < p; ++j, ++k) EXPECT_EQ(fst[k], r.m[0].Cell(i, j)) << file << " " << i << "-" << j;
    }
}

// The shell's exit status decides: a missing Rscript and a failing library call both give a
// non-zero value, and the test is then skipped instead of failed.
bool Installed(const char* check) { return std::system(check) == 0; }

// The regression and the Mantel correlation of nancycats.dat on the
// adegenet coordinates of its populations, against R on the same numbers.
TEST(IbdPeer, MantelAndSlopeEqualVeganAndLm) {
  if (!Installed("Rscript -e 'suppressMessages(library(vegan))' >/dev/null 2>&1")) {
    GTEST_SKIP() << "R with vegan is not installed";
  }
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::ExampleData("nancycats.dat"), obj);
  const int p = obj.PopulationCount;
  std::vector<std::string> names;
  // Population numbers start at 1 in the data set, while names, points and the loops below count
  // from 0.
  for (int i = 1; i <= p; ++i) names.push_back(obj.DataSet->GetPopName(i));
  std::vector<Point> points;
  std::string error;
  ASSERT_TRUE(qvl::ibd::CheckCoordinatesFile(qvltest::DataPath("ibd/nancycats_xy.txt"), names, false, points, error))
      << error;
  qvl::WorkerPool pool(2);
  const std::vector<double> fst = qvl::ibd::PairComponents(obj.PopCounts, qvl::fst::HetChoice::Observed, pool).Fst();
  qvltest::TempDir dir;
  // Both scales are compared; the second pass writes over the pairs file and script of the first.
  for (const bool log : {true, false}) {
    std::vector<double> x, y;
    std::FILE* f = std::fopen(dir.file("pairs.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::size_t k = 0;
    for (int i = 0; i < p; ++i)
      for (int j = i + 1; j < p; ++j, ++k) {
        const double d =
            qvl::ibd::Distance(points[static_cast<std::size_t>(i)], points[static_cast<std::size_t>(j)], false);
        x.push_back(log ? std::log(d) : d);
        // For example, an Fst of 0.130774 becomes 0.130774 / 0.869226 = 0.150449.
        y.push_back(qvl::ibd::GeneticDistance(fst[k]));
        // 17 significant digits bring a double back unchanged, so R works on the same numbers and
        // differences come from the arithmetic alone.
        std::fprintf(f, "%d\t%d\t%.17g\t%.17g\n", i + 1, j + 1, x.back(), y.back());
      }
    // Closing writes out what is still buffered; R must find the complete file.
    std::fclose(f);
    const qvl::ibd::Line line = qvl::ibd::FitLine(x, y);
    const std::string script = dir.file("peer.R");
    // Each distance goes to row V2, column V1. V2 is the larger number, so this fills the lower
    // triangle, the half as.dist reads. No permutations are asked for because only the statistic
    // is compared. lm gives the intercept first, hence coef(fit)[2] for the slope.
    qvltest::WriteFile(script,
                       "suppressMessages(library(vegan))\n"
                       "d <- read.table('" +
                           dir.file("pairs.txt") +
                           "')\n"
                           "n <- max(d$V2); gx <- matrix(0, n, n); gy <- matrix(0, n, n)\n"
                           "gx[cbind(d$V2, d$V1)] <- d$V3; gy[cbind(d$V2, d$V1)] <- d$V4\n"
                           "m <- mantel(as.dist(gy), as.dist(gx), method = 'pearson', permutations = 0)\n"
                           "fit <- lm(V4 ~ V3, data = d)\n"
                           "cat(sprintf('%.17g %.17g %.17g\\n', m$statistic, coef(fit)[2], coef(fit)[1]))\n");
    const std::string out = dir.file("peer.txt");
    // Error output goes into the same file, so a failure shows R's own message. It also means that
    // text printed ahead of the numbers would break the sscanf below, which is why the script
    // silences the loading of vegan.
    ASSERT_EQ(std::system(("Rscript " + script + " > " + out + " 2>&1").c_str()), 0) << qvltest::ReadFile(out);
    double r = 0, slope = 0, intercept = 0;
    ASSERT_EQ(std::sscanf(qvltest::ReadFile(out).c_str(), "%lf %lf %lf", &r, &slope, &intercept), 3)
        << qvltest::ReadFile(out);
    EXPECT_NEAR(line.r, r, 1e-12) << "log " << log;
    // The tolerance is relative for values above 1 in size and absolute below, so a slope near
    // zero does not call for impossible precision.
    EXPECT_NEAR(line.slope, slope, 1e-12 * std::max(1.0, std::fabs(slope))) << "log " << log;
    EXPECT_NEAR(line.intercept, intercept, 1e-12 * std::max(1.0, std::fabs(intercept))) << "log " << log;
  }
}

// A whole analysis on nancycats.dat in a temporary result folder.
struct IbdRun {
  std::string regression, pairs, log;
  // The tidy table in the pieces in which the report hands it over.
  std::vector<std::string> rows;
};

// Runs the analysis with everything but thread count, seed and the state of the Structure folder
// held fixed, so that two results can be compared as text. Settings and seed are in place before
// the report starts, and the alleles are counted before the analysis.
IbdRun RunIbd(int threads, long seed, bool structureFirst = false) {
  int columnFormat = 1;
  qvltest::AnalysisRun run(qvltest::LoadDataFile(qvltest::ExamplePath("nancycats.dat"), columnFormat), columnFormat);
  AnalyseDataObj& obj = run.obj();
  obj.Settings.IbdCoordinates = qvltest::DataPath("ibd/nancycats_xy.txt");
  obj.Settings.IbdPermutations = 999;
  obj.Settings.IbdReplicates = 200;
  obj.Settings.Threads = threads;
  obj.SeedUsed = seed;
  obj.StartReport();
  testing::internal::CaptureStdout();
  EXPECT_EQ(obj.CountAllels(), 0);
  if (structureFirst) {
    // Another analysis of population structure made the sub-folder in this run.
    const qvl::SubFolder other = qvl::StructureFolder(obj);
    EXPECT_EQ(other.status(), 0);
    FileHandle file = obj.OpenResult(other.folder(), "Other.xls");
    EXPECT_TRUE(static_cast<bool>(file));
    obj.CloseResult(file);
  }
  EXPECT_EQ(obj.CalcIsolationByDistance(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.find("ERROR"), std::string::npos) << console;
  EXPECT_FALSE(obj.WriteFailed);
  // The analysis must join a Structure folder already made in this run and leave the files in it
  // alone.
  if (structureFirst) {
    EXPECT_TRUE(run.Exists("Structure/Other.xls"));
  }
  IbdRun out{run.Read("Structure/IBD_regression.xls"), run.Read("Structure/IBD_pairs.xls"), run.Log(), {}};
  // The callback gets a pointer and a length, so the string is built from both.
  obj.Report->TidyTable([&out](const char* text, std::size_t n) { out.rows.push_back(std::string(text, n)); });
  return out;
}

TEST(IbdRun, FilesRowsThreadsAndSeed) {
  const IbdRun one = RunIbd(1, 77);
  // rfind with position 0 matches only at the very start, so this checks the head of the file. 17
  // populations give 17 * 16 / 2 = 136 pairs.
  EXPECT_EQ(one.regression.rfind("Statistic\tValue\ngenetic distance\tFst/(1-Fst)\ngeographic distance\tln(distance)\n"
                                 "pairs\t136\nslope\t",
                                 0),
            0u)
      << one.regression;
  EXPECT_NE(one.regression.find("permutations\t999\n"), std::string::npos);
  EXPECT_NE(one.regression.find("bootstrap replicates over loci\t200\n"), std::string::npos);
  // The first pair: Fst as the pairwise F-statistics print it, and the adegenet coordinates' distance.
  EXPECT_NE(one.pairs.find("Population 1\tPopulation 2\tFst\tFst/(1-Fst)\tdistance\tln(distance)\n"
                           "P01\tP02\t0.130774\t0.150449\t93.527430\t4.538255\n"),
            std::string::npos)
      << one.pairs.substr(0, 300);
  EXPECT_NE(one.log.find("Calculated isolation by distance: Fst/(1-Fst) against ln(distance), 999 Mantel"),
            std::string::npos);
  // The pieces are joined first, so that the search does not depend on where the table was cut.
  std::string table;
  for (const std::string& t : one.rows) table += t;
  for (const char* row : {"isolation by distance\tslope\tall\tNA\tall\t", "isolation by distance\tintercept\tall\tNA",
                          "isolation by distance\tMantel r\tall\tNA\tall\t"})
    EXPECT_NE(table.find(row), std::string::npos) << row;

  // Thread count and an existing Structure folder change together here, and neither may alter a
  // single character of the output.
  const IbdRun many = RunIbd(6, 77, true);
  EXPECT_EQ(many.regression, one.regression);
  EXPECT_EQ(many.pairs, one.pairs);
  EXPECT_EQ(many.rows, one.rows);
  // A new seed leaves the pairs file alone, since nothing in it is drawn at random.
  const IbdRun other = RunIbd(1, 78);
  EXPECT_EQ(other.pairs, one.pairs);
  EXPECT_NE(other.regression, one.regression);  // other permutations and replicates
  // The slope's interval holds the slope.
  double slope = 0, low = 0, high = 0;
  ASSERT_NE(one.regression.find("slope\t"), std::string::npos);
  // The tab in the search text keeps "slope" apart from "slope 2.5%" and "slope 97.5%". The added
  // 6, 11 and 12 are the lengths of the labels with their tabs and must change with them.
  std::sscanf(one.regression.c_str() + one.regression.find("slope\t") + 6, "%lf", &slope);
  std::sscanf(one.regression.c_str() + one.regression.find("slope 2.5%\t") + 11, "%lf", &low);
  std::sscanf(one.regression.c_str() + one.regression.find("slope 97.5%\t") + 12, "%lf", &high);
  EXPECT_LT(low, slope);
  EXPECT_GT(high, slope);
}

TEST(IbdOption, WordsAndTheDataFileRule) {
  struct Case {
    std::vector<const char*> options;
    std::string coordinates;
    bool latlon, log;
    int permutations, replicates;
  };
  // The first case shows the defaults: plain coordinates, logarithm on, 10000 permutations, 1000
  // replicates. In the third, a second -ibd adds to the first: the file name stays, geo=xy
  // replaces latlon. The fourth has a colon in place of the blank.
  const Case cases[] = {
      {{"-ibd coords=xy.txt"}, "xy.txt", false, true, 10000, 1000},
      {{"-ibd coords=sites.tsv geo=latlon log=off n=99 ci=0"}, "sites.tsv", true, false, 99, 0},
      {{"-ibd geo=latlon coords=/a/b.txt", "-ibd geo=xy log=on"}, "/a/b.txt", false, true, 10000, 1000},
      {{"-ibd:coords=c.txt"}, "c.txt", false, true, 10000, 1000},
  };
  for (const Case& c : cases) {
    // A new parser for each case, because settings carry over from one option to the next.
    CCommandZeileQVL line;
    for (const char* o : c.options) EXPECT_EQ(line.AnalyseCommando(o), 1) << o;
    EXPECT_EQ(line.Settings().IbdCoordinates, c.coordinates) << c.options[0];
    EXPECT_EQ(line.Settings().IbdLatLon, c.latlon) << c.options[0];
    EXPECT_EQ(line.Settings().IbdLog, c.log) << c.options[0];
    EXPECT_EQ(line.Settings().IbdPermutations, c.permutations) << c.options[0];
    EXPECT_EQ(line.Settings().IbdReplicates, c.replicates) << c.options[0];
    // -ibd begins with -i but is not the data file.
    EXPECT_EQ(line.DataFileName(), "") << c.options[0];
  }
  // Two of these lack the file name, one has an unknown geo word and one a count that is not a
  // number. Each must be refused with a message that names the option and shows its usage.
  for (const char* bad : {"-ibd", "-ibd geo=latlon", "-ibd coords=a.txt geo=km", "-ibd coords=a.txt n=x"}) {
    CCommandZeileQVL line;
    testing::internal::CaptureStdout();
    EXPECT_EQ(line.AnalyseCommando(bad), -1) << bad;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("-ibd:"), std::string::npos) << out;
    EXPECT_NE(out.find("coords=FILE"), std::string::npos) << out;
  }
  // -i is still the data file.
  CCommandZeileQVL line;
  EXPECT_EQ(line.AnalyseCommando("-i ibd.dat"), 1);
  EXPECT_EQ(line.DataFileName(), "ibd.dat");
}

// A coordinates file that cannot be used ends the run with 255 before any
// analysis: no result folder is made.
TEST(IbdCommandLine, BadCoordinatesStopBeforeAnalysis) {
  qvltest::TempDir dir;
  std::filesystem::copy_file(qvltest::ExamplePath("nancycats.dat"), dir.file("nancycats.dat"));
  std::string coordinates = qvltest::ReadFile(qvltest::DataPath("ibd/nancycats_xy.txt"));
  coordinates.replace(coordinates.find("P05\t") + 4, 1, "x");
  qvltest::WriteFile(dir.file("bad.txt"), coordinates);
  const qvltest::RunResult bad =
      qvltest::RunQvl({"-i", "nancycats.dat", "-ibd", "coords=bad.txt", "-report", "off"}, dir.path());
  EXPECT_EQ(bad.status, 255) << bad.output;
  EXPECT_NE(bad.output.find("line 5: \""), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("is not a number"), std::string::npos) << bad.output;
  // The absent result folder is the evidence that the run stopped before any analysis.
  EXPECT_FALSE(qvltest::FileExists(dir.file("nancycats.dat_QVLresult00")));
  const qvltest::RunResult missing =
      qvltest::RunQvl({"-i", "nancycats.dat", "-ibd", "coords=none.txt", "-report", "off"}, dir.path());
  EXPECT_EQ(missing.status, 255) << missing.output;
  EXPECT_NE(missing.output.find("cannot be read"), std::string::npos) << missing.output;
  EXPECT_FALSE(qvltest::FileExists(dir.file("nancycats.dat_QVLresult00")));
  // Neither is an ordinary file: /dev/zero never ends, so reading it to the end would hang the
  // run, and /tmp is a directory.
  for (const char* device : {"coords=/dev/zero", "coords=/tmp"}) {
    const qvltest::RunResult refused = qvltest::RunQvl({"-i", "nancycats.dat", "-ibd", device}, dir.path());
    EXPECT_EQ(refused.status, 255) << device << refused.output;
    EXPECT_NE(refused.output.find("cannot be read"), std::string::npos) << refused.output;
  }
  // A good file, given relative to the starting folder, beside -diff: both
  // end-of-run lines.
  std::filesystem::copy_file(qvltest::DataPath("ibd/nancycats_xy.txt"), dir.file("xy.txt"));
  // Option words arrive as separate arguments and belong to the option before them: the first
  // ci=20 goes to -ibd, the second to -diff.
  const qvltest::RunResult good = qvltest::RunQvl(
      {"-i", "nancycats.dat", "-ibd", "coords=xy.txt", "n=99", "ci=20", "-diff", "global", "ci=20", "-seed", "5"},
      dir.path());
  // A successful run ends with status 1, not 0.
  EXPECT_EQ(good.status, 1) << good.output;
  // The text stops before the p-value, and the next one before the interval limits, because those
  // come from random draws; r and D themselves do not.
  EXPECT_NE(good.output.find("\nIsolation by distance: Mantel r -0.0700 (p "), std::string::npos) << good.output;
  EXPECT_NE(good.output.find("\nJost's D over all populations: 0.2438 (95% interval "), std::string::npos)
      << good.output;
  // The number 00 is still free because the refused runs above made no folder.
  EXPECT_TRUE(qvltest::FileExists(dir.file("nancycats.dat_QVLresult00/Structure/IBD_regression.xls")));
  const std::string report = qvltest::ReadFile(dir.file("nancycats.dat_QVLresult00/report.html"));
  EXPECT_NE(report.find("<h2>Isolation by distance</h2>"), std::string::npos);
  EXPECT_TRUE(qvltest::FileExists(dir.file("nancycats.dat_QVLresult00/report_ibd.svg")));
}

}  // namespace
