// Heat-map labels stay readable however many populations there are: a font
// of at least 8 px, rows at least one font height apart.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "report/figures.h"

namespace {

class HeatMapLabels : public ::testing::TestWithParam<int> {};

TEST_P(HeatMapLabels, AreLargeEnoughAndDoNotOverlap) {
  const int n = GetParam();
  qvl::report::PairMatrix m;
  m.size = n;
  m.values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.1);
  m.p.assign(m.values.size(), 0.001);
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("LongPopulationName" + std::to_string(i));
  const std::string svg = qvl::report::HeatMapSvg(m, names, "Pairwise Fst");
  // Row labels: right-aligned texts holding a population name.
  const std::regex row("<text x=\"[0-9.]+\" y=\"([0-9.]+)\" font-size=\"([0-9.]+)\" text-anchor=\"end\">LongPop");
  std::vector<double> ys;
  for (std::sregex_iterator it(svg.begin(), svg.end(), row), end; it != end; ++it) {
    const double font = std::stod((*it)[2]);
    EXPECT_GE(font, 8.0);
    if (!ys.empty()) {
      EXPECT_GE(std::stod((*it)[1]) - ys.back(), font) << "row " << ys.size();
    }
    ys.push_back(std::stod((*it)[1]));
  }
  EXPECT_EQ(ys.size(), static_cast<std::size_t>(n));
  EXPECT_NE(svg.find("* p &lt; 0.05, ** p &lt; 0.01"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Populations, HeatMapLabels, ::testing::Values(2, 17, 100, 160));

}  // namespace
