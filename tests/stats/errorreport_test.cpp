/*
 * Runs GenErrorReport on small data sets and compares the whole Errorreport.txt with the expected
 * text. Each data set is built in memory, given its repeat unit and handed to a StatsRun, through
 * which the report, the log and the limits are reached. The first test covers the kinds of
 * findings for one locus under the default limits, the second changes the limits and uses two
 * loci, and the last has no data set.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::StatsRun;

// Holds the default limits 15, 35 and 300 as text, so it fits only runs that leave them unchanged.
const char* const kHeader =
    "This file is a log-file of possible errors in your dataset.\n"
    "What you find here:\n"
    "- Unexpected Mutationsteps/The real Mutationsteps.\n"
    "- Large Gaps in your Data (>5xMutationstep OR >15 bp)\n"
    "- Unexpected short/long Allels (possible type errors!)[<35,>300]\n";

// One locus "L" with the given sizes in one population (paired into
// individuals, an odd size with a missing partner).
std::unique_ptr<Datensatz> OneLocus(const std::vector<int>& sizes, int repeat) {
  statstest::Pop pop{"A", {}};
  for (std::size_t i = 0; i < sizes.size(); i += 2) {
    std::ostringstream g;
    // Sizes 100, 104, 108 become the individuals 100/104 and 108/-.
    g << sizes[i] << "/";
    if (i + 1 < sizes.size())
      g << sizes[i + 1];
    else
      g << "-";
    pop.inds.push_back({Info(1), g.str()});
  }
  // An empty size list still needs one individual, here untyped, to give a population without
  // alleles.
  if (pop.inds.empty()) pop.inds.push_back({Info(1), "-/-"});
  auto data = BuildData({"L"}, {pop});
  data->SetLociRepeatMuster(1, repeat);
  return data;
}

struct Case {
  std::vector<int> sizes;
  // -1 means no known unit; the report then states the step it found instead of comparing it.
  int repeat;
  const char* line;  // the locus line after its leading line feed
};

TEST(GenErrorReport, FindingsPerLocus) {
  // A gap is reported above five steps or above 15 bp. With unit 2, the sizes 102 and 112 lie 10
  // apart, exactly five steps, and stay silent; 102 and 113 lie 11 apart, which is too wide and
  // also not divisible by 2.
  const Case cases[] = {
      {{100, 104, 108}, 4, "L,\t"},
      {{100, 102, 104}, 4, "L,\tIncorrect Mutationsteps:2 instead of 4\t"},
      {{100, 108, 116}, 4, "L,\tMutationsteps to large:8 instead of 4\t"},
      {{100, 104, 109, 113}, 4, "L,\tFound incompatible Mutationstep:5 !\t"},
      {{100, 104, 140}, 4, "L,\tLarge Allelgap detected:36\t"},
      {{100, 104, 140}, 1, "L,\tMutationsteps to large:4 instead of 1\tLarge Allelgap detected:36\t"},
      {{20, 400},
       -1,
       "L,\tMutationsteps found:380\tLarge Allelgap detected:380\tFound to short Allel(s):20\t"
       "Found to long Allel(s):400\t"},
      // A gap of exactly five steps and of 10 bp is not reported.
      {{100, 102, 112}, 2, "L,\t"},
      // The last step not divisible by the unit; a gap above five steps.
      {{100, 102, 113, 115}, 2, "L,\tFound incompatible Mutationstep:11 !\tLarge Allelgap detected:11\t"},
      {{120, 120, 120}, 4, "L,\tmonomorphic"},
      {{}, 4, "L,\tmonomorphic"},
  };
  for (const Case& c : cases) {
    StatsRun run(OneLocus(c.sizes, c.repeat));
    EXPECT_EQ(run.obj().GenErrorReport(), 0);
    EXPECT_EQ(run.Read("Errorreport.txt"), std::string(kHeader) + "\n" + c.line) << c.line;
  }
}

TEST(GenErrorReport, SeveralLociThresholdsAndLog) {
  auto data = BuildData({"A", "B"}, {{"P", {{Info(1), "100/104 50/51"}, {Info(1), "108/- 52/-"}}}});
  // Only locus A gets a unit, so B is expected to show the "found" wording.
  data->SetLociRepeatMuster(1, 4);
  StatsRun run(std::move(data));
  // The limits must be set before the report runs, as its header prints them too. In A the gap of
  // 4 is below five steps (20) but above 3 bp, so one exceeded limit is enough; 108 is above 105
  // while 104 is not.
  run.obj().GapMaxBp = 3;
  run.obj().MinAlleleSize = 60;
  run.obj().MaxAlleleSize = 105;
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().GenErrorReport(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("\nCreate Errorreport of Loci dataset\n**\n"), std::string::npos);
  EXPECT_EQ(run.Read("Errorreport.txt"),
            "This file is a log-file of possible errors in your dataset.\n"
            "What you find here:\n"
            "- Unexpected Mutationsteps/The real Mutationsteps.\n"
            "- Large Gaps in your Data (>5xMutationstep OR >3 bp)\n"
            "- Unexpected short/long Allels (possible type errors!)[<60,>105]\n"
            "\nA,\tLarge Allelgap detected:4\tFound to long Allel(s):108\t"
            "\nB,\tMutationsteps found:1\tFound to short Allel(s):50\t");
  EXPECT_NE(run.Log().find("\nGenerate Errorreport...\n"), std::string::npos);
}

TEST(GenErrorReport, WithoutDataSet) {
  // A bare object without a StatsRun has no data, and the call must return -4 instead of the 0 of
  // a finished report.
  AnalyseDataObj obj;
  EXPECT_EQ(obj.GenErrorReport(), -4);
}

}  // namespace
