// The command-line words of the linkage test (-ld) and of private alleles (-rare private).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cczqvl.h"

namespace {

// Feeds each row's option strings to a fresh CCommandZeileQVL and compares the last return value
// and six settings with the row. The rows cover the defaults, overrides, values below the minimum,
// unknown words and the word order of -rare.
TEST(LinkageOptions, WordsAndTheirSettings) {
  struct Case {
    std::vector<std::string> options;
    int result;
    bool ld;
    int batches, iterations, dememorization;
    bool privateAlleles;
    int richness;
  };
  // Numbers that are too low are raised, not refused: batches=0 and iterations=-4 both become 1,
  // dememorization=-1 becomes 0. A word that fails gives -1, yet -ld itself stays switched on. The
  // number given to -rare arrives doubled, 10 as 20, and -1 stands for no number.
  const Case cases[] = {
      {{}, 0, false, 100, 5000, 10000, false, -1},
      {{"-ld"}, 1, true, 100, 5000, 10000, false, -1},
      {{"-ld batches=7 iterations=9 dememorization=0"}, 1, true, 7, 9, 0, false, -1},
      {{"-ld:iterations=20"}, 1, true, 100, 20, 10000, false, -1},
      {{"-ld batches=0 iterations=-4 dememorization=-1"}, 1, true, 1, 1, 0, false, -1},
      {{"-ld batches=x"}, -1, true, 100, 5000, 10000, false, -1},
      {{"-ld chains=5"}, -1, true, 100, 5000, 10000, false, -1},
      {{"-rare private"}, 1, false, 100, 5000, 10000, true, -1},
      {{"-rare private 10"}, 1, false, 100, 5000, 10000, true, 20},
      {{"-rare 10 private"}, 1, false, 100, 5000, 10000, true, 20},
      {{"-rare 10"}, 1, false, 100, 5000, 10000, false, 20},
      {{"-rare privat"}, -1, false, 100, 5000, 10000, false, -1},
  };
  for (const Case& c : cases) {
    CCommandZeileQVL line;
    int result = 0;
    testing::internal::CaptureStdout();
    // With no options the loop does not run and result stays 0, as the first row expects.
    for (const std::string& option : c.options) result = line.AnalyseCommando(option.c_str());
    testing::internal::GetCapturedStdout();
    const std::string what = c.options.empty() ? "(none)" : c.options.back();
    EXPECT_EQ(result, c.result) << what;
    const RunSettings& s = line.Settings();
    EXPECT_EQ(s.LinkageTest, c.ld) << what;
    EXPECT_EQ(s.LdBatches, c.batches) << what;
    EXPECT_EQ(s.LdIterations, c.iterations) << what;
    EXPECT_EQ(s.LdDememorization, c.dememorization) << what;
    EXPECT_EQ(s.PrivateAlleles, c.privateAlleles) << what;
    EXPECT_EQ(s.RichnessSampleSize, c.richness) << what;
  }
}

}  // namespace
