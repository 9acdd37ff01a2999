// Population names become file names: characters that change where a path
// points are replaced by "_" in the file name only, so nothing is written
// outside the result folder. names.dat holds the populations "../up", ".."
// and "c".
#include <gtest/gtest.h>

#include <string>

#include "convertfixture.h"

namespace {

using convtest::LoadedData;

TEST(SafeNames, MsvarAndIMFilesStayInTheirFolder) {
  LoadedData data(qvltest::DataPath("convert/names.dat"), "names.dat");
  ASSERT_TRUE(data.ok());
  data.obj.Settings.Switches |= SW_FMT_MSVAR | SW_FMT_IM;
  ASSERT_EQ(data.obj.MakeNextFormates(), 0);
  ASSERT_EQ(data.obj.MakeIMFormat(), 0);

  EXPECT_TRUE(data.Exists("Formats&Data/.._up.beau.infile"));
  EXPECT_TRUE(data.Exists("Formats&Data/__.beau.infile"));
  EXPECT_TRUE(data.Exists("Formats&Data/c.beau.infile"));
  EXPECT_FALSE(data.Exists("up.beau.infile"));
  // Pairs in the order (1,2), (1,3), (2,3); the names inside stay unchanged.
  EXPECT_EQ(data.Result("Formats&Data/IM_Format/IM_.._up___.txt"),
            "File 'names.dat' converted by Quorvel\n../up ..\n2\nM1 2 2 1 S 1.000000\n"
            " ../up000 0\n ../up001 1\n    ..000 2\n    ..001 0\n"
            "M2 2 2 1 S 1.000000\n ../up000 0\n ../up001 0\n    ..000 0\n    ..001 0\n\n");
  EXPECT_TRUE(data.Exists("Formats&Data/IM_Format/IM_.._up_c.txt"));
  EXPECT_TRUE(data.Exists("Formats&Data/IM_Format/IM____c.txt"));
  EXPECT_FALSE(data.Exists("Formats&Data/up___.txt"));
  EXPECT_FALSE(data.Exists("Formats&Data/IM_Format/IM_..txt"));
}

}  // namespace
