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

// Axis ticks from lo to hi: the multiples of one round step (1, 2 or 5
// times a power of ten) that lie in [lo, hi], the smallest such step that
// gives at most `most` ticks. {lo} when hi <= lo.
std::vector<double> RoundTicks(double lo, double hi, int most = 6);
// A tick as text with the decimals its step needs ("0.25", "500", "-0.1").
std::string TickText(double value, double step);
// A value with `digits` significant digits in fixed notation ("0.527",
// "12.3", "0.0012", "1200"); "NA" for NaN.
std::string SignificantText(double value, int digits);

// The viridis colour at t in [0, 1] as "#rrggbb" (clamped; NaN gives grey).
std::string Viridis(double t);

// Heat map of a square matrix with row and column labels and a colour key
// from the smallest to the largest entry off the diagonal. Up to 30 rows
// the cells show their values (2-3 significant digits, in black or white
// against the cell's colour). With p-values, cells get "*" (p < 0.05) or
// "**" (p < 0.01): above the diagonal from the raw p-values, below it from
// the corrected ones.
// Every cell has a tooltip with its pair and value. A matrix of more than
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

// The tree drawn as a rectangular phylogram from its root as it is
// (negative branch lengths are drawn as 0), inner nodes with their support
// (when set) beside them; a scale bar of a round length.
std::string TreeSvg(const Tree& tree, const std::vector<std::string>& names, const std::string& title);

// Heat map of a table: rows x columns of values (row-major) coloured from
// lo to hi, "*" on the cells `marked` says, `note` explaining it.
std::string GridHeatMapSvg(const std::vector<std::string>& rows, const std::vector<std::string>& columns,
                           const std::vector<double>& values, const std::vector<bool>& marked, double lo, double hi,
                           const std::string& title, const std::string& note);

// Histogram of a summarised matrix: bars of the pair counts over the
// values, with a count axis and a value axis on round ticks; `axis` names
// the values.
std::string HistogramSvg(const MatrixSummary& summary, const std::string& title, const std::string& axis = "");

// A scatter plot: one viridis colour per group with its legend, axis
// labels and ticks, and the fitted line where the plot has one.
std::string ScatterSvg(const ScatterPlot& plot);

}  // namespace report
}  // namespace qvl
