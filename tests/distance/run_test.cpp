// The population and individual distance runs end to end: files byte for
// byte on hand-computed data, replicates and draws, NEXUS form, gates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "distance/distancehelpers.h"
#include "distance/distancerun.h"
#include "distfixture.h"
#include "numeric/randsci.h"

using disttest::BuildData;
using disttest::DistRun;
using disttest::Ind;
using disttest::Pop;

namespace {

// The DF_CALC bit is needed beside the measure bits: GatesAndReturnCodes shows that a measure bit
// alone returns 0 and creates the folder but writes no matrix.
constexpr std::uint32_t kAllMeasures = DF_CALC | DF_ALL_MEASURES;

// PopA {100: .75, 102: .25}, PopB {100: .25, 104: .75}, PopC untyped; one
// locus without repeat unit (divisor 1).
std::unique_ptr<Datensatz> ThreePops() {
  // PopA's four copies are 100, 102, 100, 100, hence .75 and .25. PopC keeps its name and its row
  // but has no copies, so each pair with it must come out as undefined.
  return BuildData(
      {"L1"},
      {{"PopA", {{2, "100/102"}, {2, "100/100"}}}, {"PopB", {{2, "100/104"}, {2, "104/104"}}}, {"PopC", {{2, "-/-"}}}});
}

// The 3 x 3 population matrix with value v between PopA and PopB.
std::string PopMatrix(const std::string& v) {
  // The value v has to be eight characters wide, with a leading blank below 10 (" 0.75000",
  // "11.25000"), because labels are padded to ten characters and values to eight after one blank.
  // The undefined mark -32767.00000 is longer than that and simply widens its column.
  return "3\n      PopA  0.00000 " + v + " -32767.00000\n      PopB " + v +
         "  0.00000 -32767.00000\n      PopC -32767.00000 -32767.00000  0.00000\n\n";
}

// The order matters: the expected arrays of PopulationFilesByteForByte and the stored matrices of
// ThreadedPairsMatchTheWalkWithPerLocusTables are indexed in parallel with these names.
const char* const kPrefixes[] = {"POSA", "FSS", "ADA", "KSC", "DMS", "ASD", "CAS", "DAN", "DSG"};

}  // namespace

TEST(DistanceRun, PopulationFilesByteForByte) {
  DistRun run(ThreePops());
  run.obj().Settings.PopDistFlags = kAllMeasures | DF_PER_LOCUS;
  EXPECT_EQ(0, run.obj().CalcDistancesPop(1));
  // Hand values (see the measure table): Dad = 2.5, Dmu = 6.25, D1 = 6.25 + 1 + 4,
  // Dc = (2/pi) sqrt(2 (1 - sqrt(.1875))), Da = 1 - sqrt(.1875), Ds = 1 - .1875 / .5.
  const char* matrix[] = {" 0.75000", " 0.66667", " 2.50000", " 0.81250", " 6.25000",
                          "11.25000", " 0.67793", " 0.56699", " 0.62500"};
  // With a single locus the value over all loci equals the value of that locus, so these are the
  // numbers above printed with six decimals instead of five and without padding, such as 0.677925
  // for 0.67793.
  const char* perLocus[] = {"0.750000",  "0.666667", "2.500000", "0.812500", "6.250000",
                            "11.250000", "0.677925", "0.566987", "0.625000"};
  for (int m = 0; m < 9; ++m) {
    const std::string prefix = kPrefixes[m];
    EXPECT_EQ(PopMatrix(matrix[m]), run.Read("Distance_data/" + prefix + "_Pop.txt")) << prefix;
    // The two header lines name the first and second population of each pair, read column by
    // column: A-B, A-C, B-C. Undefined pairs print as "n.d." here, whereas the matrix uses -32767.
    EXPECT_EQ(std::string("\tPopA\tPopA\tPopB\n\tPopB\tPopC\tPopC\nL1\t") + perLocus[m] + "\tn.d.\tn.d.\n",
              run.Read("Distance_data/" + prefix + "_Pop_Loci.xls"))
        << prefix;
    // Both kinds of run write into the same folder, so the population run is also checked for
    // leaving no individual matrix behind.
    EXPECT_FALSE(run.Exists("Distance_data/" + prefix + "_Ind.txt"));
  }
  EXPECT_NE(std::string::npos, run.Log().find("\nCalculate Distances...\n"));
}

TEST(DistanceRun, LnTransformOfSimilarities) {
  DistRun run(ThreePops());
  run.obj().Settings.PopDistFlags = kAllMeasures | DF_PER_LOCUS;
  run.obj().Settings.Switches |= SW_DIST_LN;
  run.obj().CalcDistancesPop(1);
  // The transform replaces 1 - s by -ln s. From the untransformed values, s is .25 for POSA, 1/3
  // for FSS, .1875 for KSC and .375 for DSG, which gives 1.38629, 1.09861, 1.67398 and 0.98083.
  // The undefined pairs with PopC keep -32767.
  EXPECT_EQ(PopMatrix(" 1.38629"), run.Read("Distance_data/POSA_Pop.txt"));
  EXPECT_EQ(PopMatrix(" 1.09861"), run.Read("Distance_data/FSS_Pop.txt"));
  EXPECT_EQ(PopMatrix(" 1.67398"), run.Read("Distance_data/KSC_Pop.txt"));
  EXPECT_EQ(PopMatrix(" 0.98083"), run.Read("Distance_data/DSG_Pop.txt"));
  EXPECT_EQ(PopMatrix(" 2.50000"), run.Read("Distance_data/ADA_Pop.txt"));  // never transformed
  // The transform reaches the per-locus table too, and undefined pairs stay "n.d." there.
  EXPECT_NE(std::string::npos, run.Read("Distance_data/DSG_Pop_Loci.xls").find("L1\t0.980829\tn.d."));
}

TEST(DistanceRun, NothingSharedGivesOneOrTheInfiniteDistance) {
  for (bool ln : {false, true}) {
    // A and B have no allele in common at either locus, so the similarity is exactly 0 and its
    // logarithm has no finite value.
    DistRun run(BuildData({"L1", "L2"}, {{"A", {{2, "100/100 120/122"}}}, {"B", {{2, "104/104 124/124"}}}}));
    run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DFS | DF_DKF | DF_DS | DF_PER_LOCUS;
    if (ln) run.obj().Settings.Switches |= SW_DIST_LN;
    run.obj().CalcDistancesPop(1);
    // In the matrix a similarity of 0 becomes the finite value 10 under the transform, which keeps
    // the file numeric. Both strings are eight characters wide, so one expected text serves both
    // cases.
    const std::string v = ln ? "10.00000" : " 1.00000";
    const std::string expected = "2\n         A  0.00000 " + v + "\n         B " + v + "  0.00000\n\n";
    EXPECT_EQ(expected, run.Read("Distance_data/POSA_Pop.txt"));
    EXPECT_EQ(expected, run.Read("Distance_data/FSS_Pop.txt"));
    EXPECT_EQ(expected, run.Read("Distance_data/KSC_Pop.txt"));
    // Ds: population A at L2 is one heterozygote (Jx' = 0), so its denominator
    // comes from L1 alone; the numerator is 0.
    EXPECT_EQ(expected, run.Read("Distance_data/DSG_Pop.txt"));
    // Per-locus -ln of zero stays infinite.
    if (ln) {
      EXPECT_NE(std::string::npos, run.Read("Distance_data/POSA_Pop_Loci.xls").find("L1\tinf\n"));
    }
  }
}

TEST(DistanceRun, ColumnFormatTwoAddsTheSecondNameColumn) {
  auto data = ThreePops();
  // Locus numbers are 1-based in this call. The name has to be set before the data set is moved
  // into the run on the next line.
  data->SetLociName2(1, "L1b");
  DistRun run(std::move(data), 2);
  run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_PER_LOCUS;
  run.obj().CalcDistancesPop(1);
  // The second name takes a column of its own, so both header lines start with two tabs to keep
  // the pair names above their values.
  EXPECT_EQ("\t\tPopA\tPopA\tPopB\n\t\tPopB\tPopC\tPopC\nL1\tL1b\t0.750000\tn.d.\tn.d.\n",
            run.Read("Distance_data/POSA_Pop_Loci.xls"));
}

TEST(DistanceRun, ReplicatesAndDrawsWithAFixedSeed) {
  DistRun run(BuildData({"L1", "L2", "L3", "L4"},
                        {{"A", {{2, "100/102 110/110 120/124 130/132"}, {2, "100/100 112/110 122/124 130/130"}}},
                         {"B", {{2, "102/104 110/114 120/120 132/134"}, {2, "104/104 114/114 126/124 130/136"}}}}));
  AnalyseDataObj& obj = run.obj();
  obj.Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DC_DA | DF_PER_LOCUS;
  // Five draws from four loci must repeat at least one, so the table has to list a locus once per
  // draw and not once per name.
  obj.Settings.BootstrapLoci = 5;
  // The seed is set before the run because the expected locus order below is rebuilt from a second
  // generator started with the same number.
  obj.Draws().seed.SetFixedSeed(42);
  obj.CalcDistancesPop(3);
  // The same draws from the generator seeded the same way.
  qvl::RandomGenerator random;
  random.Seed(42);
  std::string expected;
  // The generator is not reseeded between replicates: the 15 draws form one sequence, five per
  // replicate. A further random number taken by the run before or between these draws would shift
  // all later names and fail the comparison.
  for (int b = 0; b < 3; ++b) {
    expected += "\tA\n\tB\n";
    // DrawLocus returns a 0-based index, hence the + 1 to reach the names L1 to L4.
    for (int d = 0; d < 5; ++d) expected += "L" + std::to_string(qvl::dist::DrawLocus(4, random) + 1) + "\t";
  }
  // Reduces the table to its draw order: header lines stay whole, and value rows are cut to their
  // first two characters, which is the full locus name only while there are fewer than ten loci.
  std::string names;
  for (const std::string& line : disttest::Lines(run.Read("Distance_data/POSA_Pop_Loci.xls")))
    names += line[0] == '\t' ? line + "\n" : line.substr(0, 2) + "\t";
  EXPECT_EQ(expected, names);
  for (const char* file : {"POSA_Pop.txt", "CAS_Pop.txt", "DAN_Pop.txt"}) {
    const auto blocks = disttest::ParseMatrices(run.Read(std::string("Distance_data/") + file), 10);
    EXPECT_EQ(3u, blocks.size()) << file;
  }
  EXPECT_EQ(3, obj.BootstrapCount);

  // Two replicates without a locus count: every replicate draws all 4 loci.
  obj.Settings.BootstrapLoci = -1;
  obj.CalcDistancesPop(2);
  const std::string table = run.Read("Distance_data/POSA_Pop_Loci.xls");
  EXPECT_EQ(2, disttest::Occurrences(table, "\tA\n\tB\n"));
  // Each replicate adds two header lines and four locus rows, so two replicates make 4 + 8 = 12
  // lines.
  EXPECT_EQ(2u * 2 + 2u * 4, disttest::Lines(table).size());
  // Two blocks and not five: the second run starts the matrix file afresh instead of appending to
  // the three replicates already there.
  EXPECT_EQ(2u, disttest::ParseMatrices(run.Read("Distance_data/POSA_Pop.txt"), 10).size());
}

// Without per-locus tables the pairs are summed on worker threads in bands
// of rows; with them, in one walk that also writes the tables. Both see the
// same draws, so every matrix is the same byte for byte, on any number of
// threads, with and without the bootstrap.
TEST(DistanceRun, ThreadedPairsMatchTheWalkWithPerLocusTables) {
  // B is untyped at L3 and D at L1, so the pairs differ in the loci they can use and a sum that
  // ignores missing loci would show up. Seven populations give 21 pairs, and their rows do not
  // divide evenly among 2 or 5 threads.
  DistRun run(BuildData({"L1", "L2", "L3"}, {{"A", {{2, "100/102 110/110 120/124"}, {2, "100/100 112/110 122/124"}}},
                                             {"B", {{2, "102/104 110/114 -/-"}, {2, "104/104 114/114 -/-"}}},
                                             {"C", {{2, "100/104 110/112 120/120"}, {2, "102/102 114/110 126/124"}}},
                                             {"D", {{2, "-/- 112/112 124/124"}, {2, "-/- 110/114 120/122"}}},
                                             {"E", {{2, "104/104 110/110 122/126"}, {2, "100/102 112/114 124/124"}}},
                                             {"F", {{2, "102/102 114/114 120/126"}, {2, "100/104 110/112 122/122"}}},
                                             {"G", {{2, "100/100 112/112 126/126"}, {2, "104/102 114/110 120/124"}}}}));
  AnalyseDataObj& obj = run.obj();
  obj.Settings.BootstrapLoci = 4;
  for (const long replicates : {1L, 3L}) {
    obj.Settings.PopDistFlags = kAllMeasures | DF_PER_LOCUS;
    // The seed is set again before each run in this test. Otherwise the compared runs could draw
    // different loci and their matrices would differ for a reason unrelated to threading.
    obj.Draws().seed.SetFixedSeed(42);
    ASSERT_EQ(0, obj.CalcDistancesPop(replicates));
    std::vector<std::string> walked;
    for (const char* prefix : kPrefixes)
      walked.push_back(run.Read(std::string("Distance_data/") + prefix + "_Pop.txt"));
    // Fixes the number of matrices in the first file, so that two runs agreeing on a wrong number
    // of replicates cannot pass.
    EXPECT_EQ(static_cast<std::size_t>(replicates), disttest::ParseMatrices(walked[0], 10).size());
    for (const int threads : {1, 2, 5}) {
      obj.Settings.PopDistFlags = kAllMeasures;
      obj.Settings.Threads = threads;
      obj.Draws().seed.SetFixedSeed(42);
      ASSERT_EQ(0, obj.CalcDistancesPop(replicates));
      for (int m = 0; m < 9; ++m)
        EXPECT_EQ(walked[static_cast<std::size_t>(m)],
                  run.Read(std::string("Distance_data/") + kPrefixes[m] + "_Pop.txt"))
            << kPrefixes[m] << ", " << replicates << " replicates, " << threads << " threads";
    }
  }
}

TEST(DistanceRun, NoLociAndNoReplicates) {
  // Without loci there are no populations either (they live in the loci).
  DistRun run(BuildData({}, {}));
  run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS;
  run.obj().Settings.BootstrapLoci = 3;
  EXPECT_EQ(0, run.obj().CalcDistancesPop(2));
  // Each replicate still writes its matrix, here just the population count 0 and the closing blank
  // line, although three loci were requested and there is none to draw from.
  EXPECT_EQ("0\n\n0\n\n", run.Read("Distance_data/POSA_Pop.txt"));
  // A locus nobody typed contributes nothing: every pair is undefined.
  DistRun untyped(BuildData({"L1"}, {{"A", {{2, "-/-"}}}, {"B", {{2, "-/-"}}}}));
  untyped.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_PER_LOCUS;
  untyped.obj().CalcDistancesPop(1);
  EXPECT_EQ("2\n         A  0.00000 -32767.00000\n         B -32767.00000  0.00000\n\n",
            untyped.Read("Distance_data/POSA_Pop.txt"));
  // When no pair at all has data at a locus, its row ends after the name. The "n.d." cells appear
  // only in rows where some other pair has a value.
  EXPECT_EQ("\tA\n\tB\nL1\n", untyped.Read("Distance_data/POSA_Pop_Loci.xls"));
}

TEST(DistanceRun, GatesAndReturnCodes) {
  {
    DistRun run(ThreePops());
    run.obj().Settings.PopDistFlags = 0;
    // With no flag set both runs return 2 and stop before the result folder is created, unlike the
    // case below with only DF_CALC missing.
    EXPECT_EQ(2, run.obj().CalcDistancesPop(1));
    EXPECT_EQ(2, run.obj().CalcDistancesInd(1));
    EXPECT_FALSE(run.Exists("Distance_data"));
  }
  {
    AnalyseDataObj empty;
    // A default-constructed object has no data set, which both runs report as -4.
    EXPECT_EQ(-4, empty.CalcDistancesPop(1));
    EXPECT_EQ(-4, empty.CalcDistancesInd(1));
  }
  {
    DistRun run(ThreePops());
    run.obj().Settings.PopDistFlags = DF_DPS;  // computation off
    EXPECT_EQ(0, run.obj().CalcDistancesPop(1));
    EXPECT_EQ(0, run.obj().CalcDistancesInd(1));
    EXPECT_TRUE(run.Exists("Distance_data"));
    EXPECT_FALSE(run.Exists("Distance_data/POSA_Pop.txt"));
    EXPECT_FALSE(run.Exists("Distance_data/POSA_Ind.txt"));
    const std::string log = run.Log();
    EXPECT_NE(std::string::npos, log.find("\nCalculate Distances...\n"));
    EXPECT_NE(std::string::npos, log.find("\nCalculate Individual Distances...\n"));
  }
  {
    DistRun run(ThreePops());
    run.obj().Settings.PopDistFlags = DF_CALC | DF_RST;  // no measure
    // These are called directly with a folder, past CalcDistancesPop and CalcDistancesInd. DF_RST
    // does not select a measure here, so DF_CALC finds nothing to compute and the result is -3.
    EXPECT_EQ(-3, POP_DIST_POSA(run.obj(), qvl::Folder(run.path())));
    EXPECT_EQ(-3, IND_DIST_POSA(run.obj(), qvl::Folder(run.path())));
  }
  {
    // No replicates: no distance folder for populations or individuals.
    DistRun run(ThreePops());
    // Switches and measures are all on, so that the zero replicate counts are the only reason left
    // for the folder to be absent.
    run.obj().Settings.Switches |= SW_POP_DIST | SW_IND_DIST;
    run.obj().Settings.PopDistFlags = kAllMeasures;
    run.obj().WriteOutput(0, 0);
    EXPECT_FALSE(run.Exists("Distance_data"));
  }
}

TEST(DistanceRun, MatrixFileThatCannotBeReopenedIsSkippedAndCountsAsFailure) {
  DistRun run(ThreePops());
  AnalyseDataObj& obj = run.obj();
  // Makes sure the flag is clear at the start, so that a set flag afterwards can only come from
  // the call below.
  ASSERT_FALSE(obj.WriteFailed);
  qvl::dist::AppendMatrixFile(obj, qvl::Folder(run.path()), "missing_Pop.txt", {"A"}, false,
                              [](int, int) { return 0.0; });
  EXPECT_TRUE(obj.WriteFailed);
  EXPECT_FALSE(run.Exists("missing_Pop.txt"));  // "rb+" never creates
}
