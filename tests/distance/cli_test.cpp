// A command-line run of the program with population and individual
// distances on a small fixture; the expected files in
// tests/data/distance/expected were derived by hand:
//   L1 (repeat 2): PopA {100: .75, 102: .25}, PopB {100: .25, 104: .75}: S = .25, Dad = 2.5 / 2;
//   L2 (repeat 4): PopA {200: .25, 204: .75}, PopB {200: .5, 208: .5}: S = .25, Dad = 1 / 4;
//   population Dps = 1 - .5 / 2, Dad = (1.25 + .25) / 2;
//   individuals (means 101/202, 100/204, 102/200, 104/208): Dps from the shared
//   copies, Dad the mean size difference without repeat unit.
#include <gtest/gtest.h>

#include "testsupport.h"

TEST(DistanceCommandLine, PopulationAndNexusIndividualFiles) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("twopops.dat"), qvltest::ReadFile(qvltest::DataPath("distance/twopops.dat")));
  const qvltest::RunResult run = qvltest::RunQvl(
      {"-i", "twopops.dat", "-dist", "population", "individual", "POSA", "ADA", "n=1", "nexus"}, dir.path());
  EXPECT_EQ(1, run.status) << run.output;
  const std::string out = dir.file("twopops.dat_QVLresult00/Distance_data/");
  for (const char* name : {"POSA_Pop.txt", "ADA_Pop.txt", "POSA_Ind.txt", "ADA_Ind.txt"})
    EXPECT_EQ(qvltest::ReadFile(qvltest::DataPath(std::string("distance/expected/") + name)),
              qvltest::ReadFile(out + name))
        << name;
  EXPECT_FALSE(qvltest::FileExists(out + "FSS_Pop.txt"));
  EXPECT_FALSE(qvltest::FileExists(out + "POSA_Pop_Loci.xls"));
  // Progress: one "?" per locus for populations, one "!" per locus for individuals.
  EXPECT_NE(std::string::npos, run.output.find("Calculate Population Distance: Proportion of shared allels & others"));
  EXPECT_NE(std::string::npos, run.output.find("??"));
  EXPECT_NE(std::string::npos, run.output.find("!!"));
}
