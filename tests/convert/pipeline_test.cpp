// A command-line run writes the conversion files at their place in the
// pipeline, the same bytes as the steps called on their own (whose files are
// checked against hand-derived ones in the other tests), with their log lines
// in pipeline order.
#include <gtest/gtest.h>

#include <string>

#include "convertfixture.h"
#include "numeric/randsci.h"

namespace {

using convtest::LoadedData;

TEST(Pipeline, CommandLineRunWritesTheConversions) {
  qvltest::TempDir run;
  // The inputs are copied into the run's folder because they are passed by bare name and the
  // result folder is expected beside them.
  qvltest::WriteFile(run.file("small.dat"), qvltest::ReadFile(qvltest::DataPath("convert/small.dat")));
  qvltest::WriteFile(run.file("small.im"), qvltest::ReadFile(qvltest::DataPath("convert/small.im")));
  // Genepop is not named after -format, yet its files and log lines are expected below.
  const qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-fim", "small.im", "-seed", "4", "-format", "msvar",
                                                "arlequin", "migrate", "im", "-hetrange", "n=3"},
                                               run.path());
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string out = run.file("small.dat_QVLresult00/");

  // The default base name, small.dat, gives the same file names and title lines as the run.
  LoadedData data(qvltest::DataPath("convert/small.dat"));
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data.ReadIM(qvltest::DataPath("convert/small.im")), 0);
  data.obj.Settings.Switches |= SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE | SW_FMT_IM;
  // Must match -seed 4 and be set before MakeGenePop: its draws pick the allele kept for each
  // inbred individual, so another seed could change the _RD files.
  data.obj.Draws().seed.SetFixedSeed(4);
  ASSERT_EQ(data.obj.MakeGenePop(), 0);
  data.obj.Draws().seed.ClearFixedSeed();
  // Both steps depend on the switches set above; with SW_FMT_IM clear, MakeIMFormat would return 0
  // and write nothing.
  ASSERT_EQ(data.obj.MakeNextFormates(), 0);
  ASSERT_EQ(data.obj.MakeIMFormat(), 0);
  for (const char* f :
       {"Genepop.gen", "GenepopRD.gen", "small.dat_2C_RD", "small.dat_1C_RD", "small.dat.struct", "PopA.beau.infile",
        "PopB.beau.infile", "small.dat.migrate", "small.dat.arlequin.arp", "IM_Format/IM_PopA_PopB.txt"}) {
    const std::string name = std::string("Formats&Data/") + f;
    ASSERT_TRUE(qvltest::FileExists(out + name)) << name;
    EXPECT_EQ(qvltest::ReadFile(out + name), data.Result(name)) << name;
  }
  // The -hetrange step is not called on its own here, so its files are checked for existence only.
  EXPECT_TRUE(qvltest::FileExists(out + "Resampling_data/HetRangeMean.xls"));
  EXPECT_TRUE(qvltest::FileExists(out + "Resampling_data/PopB_AlleleRange.xls"));

  const std::string log = qvltest::ReadFile(out + "QVL.log");
  // One string searched as a whole: the steps must log in this order with nothing between them,
  // while other text may come before or after.
  const std::string steps =
      "\nMake Genepop files...\n     and datasheet convertion...\n"
      "\nCreate msvar/beaumont ...\nCreate Arlequin ...\nCreate Migrate/LAMARC ...\n"
      "\nCreate IM-formated population pair files\n"
      "\nCalculate heterosygosity range as a sampling artefact\n";
  EXPECT_NE(log.find(steps), std::string::npos) << log;
}

}  // namespace
