// The summary of a matrix too large to draw: which entries count and which
// bin each falls into.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "report/results.h"

namespace {

using qvl::report::MatrixSummary;
using qvl::report::SummarisePairs;

struct SummaryCase {
  const char* name;
  std::vector<double> upper;  // entries (0,1), (0,2), (1,2) of a 3 x 3 matrix
  long defined;
  double minimum, maximum, mean;
  std::vector<long> histogram;  // 4 bins
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, CountsTheDefinedUpperTriangle) {
  const SummaryCase& c = GetParam();
  // The lower triangle and the diagonal hold values that must not count.
  const auto entry = [&c](int i, int j) {
    if (i >= j) return 1000.0;
    return c.upper[static_cast<std::size_t>(i + j - 1)];
  };
  const MatrixSummary s = SummarisePairs("individual distance", "POSA", "x.txt", 3, -99.0, entry, 4);
  EXPECT_EQ(s.defined, c.defined);
  EXPECT_EQ(s.histogram, c.histogram);
  if (c.defined == 0) {
    EXPECT_TRUE(std::isnan(s.minimum) && std::isnan(s.maximum) && std::isnan(s.mean));
    return;
  }
  EXPECT_DOUBLE_EQ(s.minimum, c.minimum);
  EXPECT_DOUBLE_EQ(s.maximum, c.maximum);
  EXPECT_DOUBLE_EQ(s.mean, c.mean);
}

INSTANTIATE_TEST_SUITE_P(Cases, Summary,
                         ::testing::Values(
                             // The largest entry goes into the last bin, not past it.
                             SummaryCase{"spread", {0.0, 0.5, 1.0}, 3, 0.0, 1.0, 0.5, {1, 0, 1, 1}},
                             // The undefined entry is left out of the range, the mean and the bins.
                             SummaryCase{"undefined", {0.2, -99.0, 0.6}, 2, 0.2, 0.6, 0.4, {1, 0, 0, 1}},
                             // Equal entries have a range of width zero: all in the first bin.
                             SummaryCase{"equal", {0.3, 0.3, 0.3}, 3, 0.3, 0.3, 0.3, {3, 0, 0, 0}},
                             SummaryCase{"none", {-99.0, -99.0, -99.0}, 0, 0, 0, 0, {}}),
                         [](const ::testing::TestParamInfo<SummaryCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
