// The report's figures as standalone SVG documents: heat maps of population
// matrices, horizontal bar charts, neighbour-joining trees and histograms.
// Colours come from the viridis scale; sizes grow with the number of labels
// so that up to a few hundred names stay readable.
#pragma once

#include <string>
#include <vector>

#include "report/nj.h"
#include "report/results.h"

namespace qvl {
namespace report {

// The viridis colour at t in [0, 1] as "#rrggbb" (clamped; NaN gives grey).
std::string Viridis(double t);

// Heat map of a square matrix with row and column labels and a colour key.
// With p-values, cells get "*" (p < 0.05) or "**" (p < 0.01): above the
// diagonal from the raw p-values, below it from the corrected ones. Every
// cell has a tooltip with its pair and value. A matrix of more than
// kHeatMapCells populations is drawn in blocks of HeatMapBlock(n)
// neighbouring populations instead, each block the mean of its defined
// entries off the diagonal, labelled by the populations' numbers (1-based,
// in the data's order), without tooltips and marks, and with a row's
// neighbours of one colour merged: the figure stays the same size however
// many populations there are.
constexpr int kHeatMapCells = 250;
int HeatMapBlock(int n);
std::string HeatMapSvg(const PairMatrix& matrix, const std::vector<std::string>& names, const std::string& title);

struct Series {
  std::string name;
  std::vector<double> values;  // one per label; NaN = no bar
};
// Horizontal bars, one group per label, one bar per series.
std::string BarChartSvg(const std::vector<std::string>& labels, const std::vector<Series>& series,
                        const std::string& title, const std::string& axis);

// The tree drawn as a rectangular phylogram from its trifurcation
// (negative branch lengths are drawn as 0).
std::string TreeSvg(const Tree& tree, const std::vector<std::string>& names, const std::string& title);

// Histogram of a summarised matrix.
std::string HistogramSvg(const MatrixSummary& summary, const std::string& title);

}  // namespace report
}  // namespace qvl
