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

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Up to 250 populations every cell has its tooltip; beyond, the heat map
// shows blocks of neighbouring populations, each the mean of its entries
// off the diagonal, so its size no longer grows with the square of the
// population count.
TEST(HeatMapBudget, CellsUpToTheBudgetBlocksBeyond) {
  auto matrix = [](int n, double (*value)(int, int)) {
    qvl::report::PairMatrix m;
    m.size = n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m.values.push_back(i == j ? 0.0 : value(i, j));
    m.p.assign(m.values.size(), 0.001);
    return m;
  };
  auto names = [](int n) {
    std::vector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back("P" + std::to_string(i));
    return list;
  };
  // Row blocks of two populations: block (a, b) holds the values a + b.
  const auto byBlock = [](int i, int j) { return static_cast<double>(i / 2 + j / 2); };
  const std::string cells = qvl::report::HeatMapSvg(matrix(250, byBlock), names(250), "t");
  EXPECT_EQ(qvl::report::HeatMapBlock(250), 1);
  EXPECT_EQ(Count(cells, "<title>"), 1u + 250u * 250u);
  EXPECT_EQ(Count(cells, ">**</text>"), 250u * 249u);

  EXPECT_EQ(qvl::report::HeatMapBlock(251), 2);
  const std::string blocks = qvl::report::HeatMapSvg(matrix(500, byBlock), names(500), "t");
  EXPECT_EQ(Count(blocks, "<title>"), 1u);
  EXPECT_EQ(Count(blocks, "**"), 0u);
  EXPECT_EQ(Count(blocks, ">P"), 0u);
  EXPECT_EQ(Count(blocks, ">1-2</text>"), 2u);  // a row and a column label
  EXPECT_EQ(Count(blocks, ">499-500</text>"), 2u);
  // Block (0, 0) holds the value 0 off the diagonal, the lowest colour;
  // block (249, 249) the value 498, the highest.
  EXPECT_NE(blocks.find("fill=\"" + qvl::report::Viridis(0.0) + "\""), std::string::npos);
  EXPECT_NE(blocks.find("fill=\"" + qvl::report::Viridis(1.0) + "\""), std::string::npos);
  // Equal neighbours merge: a constant matrix is one rectangle per row.
  const std::string flat = qvl::report::HeatMapSvg(matrix(2000, [](int, int) { return 0.5; }), names(2000), "t");
  EXPECT_EQ(Count(flat, "<rect"), 1u + 250u + 40u);  // background, 250 rows, the colour key
  const std::string large = qvl::report::HeatMapSvg(
      matrix(2000, [](int i, int j) { return static_cast<double>((i * 7 + j * 13) % 97); }), names(2000), "t");
  EXPECT_LT(large.size(), 6u << 20);
  EXPECT_LE(Count(large, "<rect"), 1u + 250u * 250u + 40u);
}

}  // namespace

namespace {

struct TickCase {
  double lo, hi;
  int most;
  std::vector<double> ticks;
};

// Ticks on multiples of 1, 2 or 5 times a power of ten, the finest step
// with at most `most` of them.
TEST(RoundTicks, TableOfRanges) {
  const TickCase cases[] = {
      {0, 1, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}},
      {0, 0.731, 6, {0, 0.2, 0.4, 0.6}},
      {0.369, 0.562, 6, {0.4, 0.45, 0.5, 0.55}},
      {-3, 7, 6, {-2, 0, 2, 4, 6}},
      {1, 1350, 6, {200, 400, 600, 800, 1000, 1200}},
      {0.0012, 0.0017, 6, {0.0012, 0.0013, 0.0014, 0.0015, 0.0016, 0.0017}},
      {0, 5217, 5, {0, 2000, 4000}},
      {0, 3, 5, {0, 1, 2, 3}},
      {0.5, 0.5, 6, {0.5}},
  };
  for (const TickCase& c : cases) {
    const std::vector<double> got = qvl::report::RoundTicks(c.lo, c.hi, c.most);
    ASSERT_EQ(got.size(), c.ticks.size()) << c.lo << " .. " << c.hi;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.ticks[k], 1e-12) << c.lo << " .. " << c.hi;
  }
}

TEST(RoundTicks, TextsOfTicksAndCellValues) {
  EXPECT_EQ(qvl::report::TickText(0.30000000000000004, 0.05), "0.30");
  EXPECT_EQ(qvl::report::TickText(0.4, 0.2), "0.4");
  EXPECT_EQ(qvl::report::TickText(1200, 200), "1200");
  EXPECT_EQ(qvl::report::TickText(-1e-17, 0.1), "0.0");
  EXPECT_EQ(qvl::report::TickText(0.0015, 0.0001), "0.0015");
  const std::pair<double, const char*> significant[] = {
      {0.5270202, "0.527"}, {12.34, "12.3"}, {0.0012345, "0.00123"}, {1234.5, "1230"}, {-0.0697, "-0.0697"}, {0, "0"},
  };
  for (const auto& [v, text] : significant) EXPECT_EQ(qvl::report::SignificantText(v, 3), text) << v;
  EXPECT_EQ(qvl::report::SignificantText(0.5270202, 2), "0.53");
}

// A matrix of n populations with entries 0.3 + (i + j) / 100 off the diagonal.
qvl::report::PairMatrix Graded(int n) {
  qvl::report::PairMatrix m;
  m.size = n;
  m.values.assign(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j) m.At(i, j) = 0.3 + (i + j) / 100.0;
  return m;
}

// Values in the cells up to 30 populations; the colours from the smallest
// to the largest entry off the diagonal (0.31 and 0.3 + (2n - 3) / 100;
// with two populations every entry is 0.31, in the middle of the scale).
TEST(HeatMap, CellValuesAndScaleFromMinimumToMaximum) {
  for (int n : {2, 17, 30, 31}) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("P" + std::to_string(i));
    const std::string svg = qvl::report::HeatMapSvg(Graded(n), names, "t");
    const std::string first = qvl::report::Viridis(n == 2 ? 0.5 : 0), last = qvl::report::Viridis(n == 2 ? 0.5 : 1);
    EXPECT_EQ(Count(svg, "fill=\"" + first + "\"><title>P0 / P1: 0.31</title>"), 1u) << n;
    EXPECT_EQ(Count(svg, "fill=\"" + last + "\"><title>P" + std::to_string(n - 2) + " / P" + std::to_string(n - 1)), 1u)
        << n;
    const std::string largest = qvl::report::SignificantText(0.3 + (2 * n - 3) / 100.0, 3);
    EXPECT_NE(
        svg.find(n == 2 ? "every value 0.310" : "from the smallest value (0.310) to the largest (" + largest + ")"),
        std::string::npos)
        << n;
    const std::size_t cellTexts = Count(svg, "text-anchor=\"middle\" fill=");
    EXPECT_EQ(cellTexts, n <= 30 ? static_cast<std::size_t>(n) * (n - 1) : 0u) << n;
  }
}

}  // namespace
