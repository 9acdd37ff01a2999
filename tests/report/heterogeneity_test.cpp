// The report's table of the heterogeneity among loci holds the global Fst
// bounds and mean of LocusFHeterogeneity.xls, at both levels.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

// An empty cell between two separators is kept, but nothing is added after a final one: "a\t\tb"
// gives three cells and "a\t" gives one.
std::vector<std::string> Split(const std::string& line, char at) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, at);) cells.push_back(cell);
  return cells;
}

// The cells of the table row whose first cell is `name`.
std::vector<std::string> HtmlRow(const std::string& html, const std::string& name) {
  std::vector<std::string> cells;
  // The name must fill the whole cell, and the first such cell in the page decides the row.
  std::size_t at = html.find("<td class=\"name\">" + name + "</td>");
  if (at == std::string::npos) return cells;
  const std::size_t end = html.find("</tr>", at);
  // The row's end bounds the search, so cells of later rows are not picked up. When no cell
  // follows, find returns npos, which also ends the loop.
  for (at = html.find("<td>", at); at < end; at = html.find("<td>", at)) {
    // Steps over the four characters of "<td>" to the start of the content.
    at += 4;
    cells.push_back(html.substr(at, html.find("</td>", at) - at));
  }
  return cells;
}

TEST(ReportHeterogeneity, EqualsTheGlobalLineOfTheFile) {
  const qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("data.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", "data.dat", "-fst", "global", "heterogeneity", "n=20", "-seed", "3"}, dir.path());
  ASSERT_EQ(run.status, 1);
  const std::string folder = dir.file("data.dat_QVLresult00");
  const std::string html = qvltest::ReadFile(folder + "/report.html");
  ASSERT_NE(html.find("<table class=\"heterogeneity\">"), std::string::npos);
  std::istringstream file(qvltest::ReadFile(folder + "/F-Statistic/LocusFHeterogeneity.xls"));
  std::vector<std::string> global;
  for (std::string line; std::getline(file, line);)
    if (line.compare(0, 7, "Global:") == 0) global = Split(line, '\t');
  // Fst 95 %: lower, mean, upper in cells 1..3; Fst 99 % in cells 13..15.
  ASSERT_GE(global.size(), 16u);
  // `first` is the cell of the lower bound; mean and upper bound follow it. For "99 %" the last
  // cell read is 13 + 2 = 15, hence the demand for 16 cells above.
  const struct {
    const char* row;
    std::size_t first;
  } levels[] = {{"95 %", 1}, {"99 %", 13}};
  for (const auto& level : levels) {
    const std::vector<std::string> cells = HtmlRow(html, level.row);
    ASSERT_EQ(cells.size(), 3u) << level.row;
    // Rounding to four decimals can move a value by 5e-5; the small excess in the tolerance leaves
    // room for binary rounding.
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_NEAR(std::stod(cells[k]), std::stod(global[level.first + k]), 5.1e-5) << level.row << " cell " << k;
  }
}

}  // namespace
