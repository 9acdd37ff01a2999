// Heat-map labels stay readable however many populations there are: a font
// of at least 8 px, rows at least one font height apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/figures.h"

namespace {

// The number in attribute `name` of an SVG tag.
double Attribute(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  return at == std::string::npos ? -1.0 : std::stod(tag.substr(at + name.size() + 3));
}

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
  const std::string tail = "text-anchor=\"end\">LongPop";
  std::vector<double> ys;
  for (std::size_t at = svg.find(tail); at != std::string::npos; at = svg.find(tail, at + 1)) {
    const std::string tag = svg.substr(svg.rfind("<text ", at), at - svg.rfind("<text ", at));
    const double y = Attribute(tag, "y"), font = Attribute(tag, "font-size");
    EXPECT_GE(font, 8.0);
    if (!ys.empty()) {
      EXPECT_GE(y - ys.back(), font) << "row " << ys.size();
    }
    ys.push_back(y);
  }
  EXPECT_EQ(ys.size(), static_cast<std::size_t>(n));
  EXPECT_NE(svg.find("* p &lt; 0.05, ** p &lt; 0.01"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Populations, HeatMapLabels, ::testing::Values(2, 17, 100, 160));

}  // namespace
