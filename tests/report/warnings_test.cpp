// The report's warning on the error report counts the loci with a
// suspicious allele size, not the lines that only name the steps found.
#include <gtest/gtest.h>

#include <string>

#include "reportrun.h"
#include "testsupport.h"

namespace {

TEST(ErrorReportWarning, CountsLociWithSuspiciousSizes) {
  // Repeat units 4, 2 and 2: sizes two apart at A ("Incorrect Mutationsteps"),
  // fitting ones at B, a size of 20 at C ("Found to short Allel(s)").
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("data.dat"),
                     "2\t\t\t4\t\t2\t\t2\t\n"
                     "\t\t\t0\t\t0\t\t0\t\n"
                     "\t\t\tA\tAb\tB\tBb\tC\tCb\n"
                     "P1\td\t1\t100\t102\t100\t102\t20\t100\n"
                     "P1\td\t1\t102\t102\t104\t102\t100\t100\n"
                     "P2\td\t1\t100\t100\t100\t104\t102\t100\n");
  ASSERT_EQ(qvltest::RunQvl({"-i", "data.dat"}, dir.path()).status, 1);
  const std::string folder = dir.file("data.dat_QVLresult00");
  const std::string errors = qvltest::ReadFile(folder + "/Errorreport.txt");
  ASSERT_NE(errors.find("Incorrect Mutationsteps:2 instead of 4"), std::string::npos) << errors;
  ASSERT_NE(errors.find("Found to short Allel(s):20"), std::string::npos) << errors;
  const std::string html = qvltest::ReadFile(folder + "/report.html");
  EXPECT_NE(html.find("Errorreport.txt flags suspicious allele sizes at 2 loci."), std::string::npos);
  // Without repeat units the error report only names the steps found at
  // each locus: no warning.
  const std::string small = qvltest::ReadFile(reporttest::SmallResult() + "/report.html");
  ASSERT_NE(qvltest::ReadFile(reporttest::SmallResult() + "/Errorreport.txt").find("Mutationsteps found:"),
            std::string::npos);
  ASSERT_FALSE(small.empty());
  EXPECT_EQ(small.find("suspicious allele sizes"), std::string::npos);
}

}  // namespace
