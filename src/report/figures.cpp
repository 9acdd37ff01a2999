#include "report/figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/markup.h"

namespace qvl {
namespace report {

namespace {

constexpr double kCharWidth = 0.62;  // average glyph width of the sans-serif font, in font sizes

// Viridis at eleven evenly spaced stops (matplotlib's table).
const unsigned char kViridis[11][3] = {{68, 1, 84},    {72, 36, 117},  {65, 68, 135},  {53, 95, 141},
                                       {42, 120, 142}, {33, 145, 140}, {34, 168, 132}, {68, 191, 112},
                                       {122, 209, 81}, {189, 223, 38}, {253, 231, 37}};

std::string Hex(int r, int g, int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
  return buf;
}

double LongestLabel(const std::vector<std::string>& names, double font) {
  std::size_t longest = 1;
  for (const std::string& n : names) longest = std::max(longest, n.size());
  return static_cast<double>(longest) * font * kCharWidth;
}

// Opens the SVG document of the given size with its title and style.
void StartSvg(Markup& svg, double width, double height, const std::string& title) {
  svg.Open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                   {"width", Num(width, 0)},
                   {"height", Num(height, 0)},
                   {"viewBox", "0 0 " + Num(width, 0) + " " + Num(height, 0)},
                   {"font-family", "DejaVu Sans, Arial, Helvetica, sans-serif"},
                   {"role", "img"}});
  svg.Element("title", title);
  svg.Empty("rect", {{"width", Num(width, 0)}, {"height", Num(height, 0)}, {"fill", "#ffffff"}});
  svg.Element("text", title, {{"x", "8"}, {"y", "18"}, {"font-size", "14"}, {"font-weight", "bold"}});
}

void MinMax(const std::vector<double>& values, double& lo, double& hi) {
  lo = INFINITY;
  hi = -INFINITY;
  for (double v : values)
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (!(lo <= hi)) lo = hi = 0.0;
}

// A colour key: a bar of the scale from lo to hi at (x, y).
void ColourKey(Markup& svg, double x, double y, double lo, double hi) {
  const int steps = 40;
  const double w = 200.0 / steps;
  for (int k = 0; k < steps; ++k)
    svg.Empty("rect", {{"x", Num(x + k * w)},
                       {"y", Num(y)},
                       {"width", Num(w + 0.3)},
                       {"height", "10"},
                       {"fill", Viridis((k + 0.5) / steps)}});
  svg.Element("text", ValueText(std::round(lo * 1e4) / 1e4), {{"x", Num(x)}, {"y", Num(y + 22)}, {"font-size", "10"}});
  svg.Element("text", ValueText(std::round(hi * 1e4) / 1e4),
              {{"x", Num(x + 200)}, {"y", Num(y + 22)}, {"font-size", "10"}, {"text-anchor", "end"}});
}

}  // namespace

std::string Viridis(double t) {
  if (std::isnan(t)) return "#bdbdbd";
  t = std::min(1.0, std::max(0.0, t)) * 10.0;
  const int k = std::min(9, static_cast<int>(t));
  const double f = t - k;
  int c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = static_cast<int>(std::lround(kViridis[k][i] + f * (kViridis[k + 1][i] - kViridis[k][i])));
  return Hex(c[0], c[1], c[2]);
}

namespace {

// Draws the heat map. With `cells`, every cell has a tooltip naming its
// pair and value, and the p-value marks; without, a row's neighbours of
// one colour are merged into one rectangle and nothing else is drawn per
// cell (the blocks of a large matrix).
std::string DrawHeatMap(const PairMatrix& matrix, const std::vector<std::string>& names, const std::string& title,
                        bool cells) {
  const int n = matrix.size;
  const double cell = std::min(28.0, std::max(11.0, 560.0 / std::max(n, 1)));
  const double font = std::min(12.0, cell * 0.8);
  const double label = LongestLabel(names, font) + 8;
  const double top = 30 + label;
  const bool marks = cells && !matrix.p.empty();
  const double width = std::max(label + n * cell + 20, marks ? label + 280 : 260.0);
  const double height = top + n * cell + (marks ? 78 : 50);
  double lo = 0, hi = 0;
  MinMax(matrix.values, lo, hi);
  Markup svg;
  StartSvg(svg, width, height, title);
  for (int i = 0; i < n; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    svg.Element("text", name,
                {{"x", Num(label - 4)},
                 {"y", Num(top + (i + 0.72) * cell)},
                 {"font-size", Num(font, 1)},
                 {"text-anchor", "end"}});
    const double cx = label + (i + 0.7) * cell;
    svg.Element("text", name,
                {{"x", Num(cx)},
                 {"y", Num(top - 4)},
                 {"font-size", Num(font, 1)},
                 {"transform", "rotate(-90 " + Num(cx) + " " + Num(top - 4) + ")"}});
  }
  auto colour = [&](int i, int j) {
    const double v = matrix.At(i, j);
    if (i == j && cells) return std::string("#ffffff");
    return Viridis(std::isnan(v) ? NAN : hi > lo ? (v - lo) / (hi - lo) : 0.0);
  };
  for (int i = 0; i < n && !cells; ++i)
    for (int j = 0; j < n;) {
      const std::string fill = colour(i, j);
      int k = j + 1;
      while (k < n && colour(i, k) == fill) ++k;
      svg.Empty("rect", {{"x", Num(label + j * cell)},
                         {"y", Num(top + i * cell)},
                         {"width", Num((k - j) * cell)},
                         {"height", Num(cell)},
                         {"fill", fill}});
      j = k;
    }
  for (int i = 0; i < n && cells; ++i)
    for (int j = 0; j < n; ++j) {
      const double v = matrix.At(i, j);
      const double t = hi > lo ? (v - lo) / (hi - lo) : 0.0;
      const double x = label + j * cell, y = top + i * cell;
      svg.Open("rect",
               {{"x", Num(x)}, {"y", Num(y)}, {"width", Num(cell)}, {"height", Num(cell)}, {"fill", colour(i, j)}});
      svg.Element("title", names[static_cast<std::size_t>(i)] + " / " + names[static_cast<std::size_t>(j)] + ": " +
                               ValueText(v));
      svg.Close();
      if (marks && i != j) {
        const double p =
            matrix.p[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
        const char* mark = (p < 0.01) ? "**" : (p < 0.05 ? "*" : nullptr);
        if (mark != nullptr && !std::isnan(v))
          svg.Element("text", mark,
                      {{"x", Num(x + cell / 2)},
                       {"y", Num(y + cell * 0.8)},
                       {"font-size", Num(font, 1)},
                       {"text-anchor", "middle"},
                       {"fill", t > 0.6 ? "#000000" : "#ffffff"}});
      }
    }
  ColourKey(svg, label, top + n * cell + 12, lo, hi);
  // The marks explained in the figure itself, for the file on its own.
  if (marks) {
    svg.Element("text", "* p < 0.05, ** p < 0.01",
                {{"x", Num(label)}, {"y", Num(top + n * cell + 52)}, {"font-size", "10"}});
    svg.Element("text", "above the diagonal raw, below corrected for pairs",
                {{"x", Num(label)}, {"y", Num(top + n * cell + 66)}, {"font-size", "10"}});
  }
  return svg.Finish();
}

}  // namespace

int HeatMapBlock(int n) { return n <= kHeatMapCells ? 1 : (n + kHeatMapCells - 1) / kHeatMapCells; }

std::string HeatMapSvg(const PairMatrix& matrix, const std::vector<std::string>& names, const std::string& title) {
  const int n = matrix.size;
  const int block = HeatMapBlock(n);
  if (block == 1) return DrawHeatMap(matrix, names, title, true);
  // Blocks of `block` neighbouring populations, each the mean of the
  // defined entries between two different populations in it, labelled by
  // the populations' numbers.
  const int blocks = (n + block - 1) / block;
  PairMatrix means;
  means.size = blocks;
  means.values.assign(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blocks), 0.0);
  std::vector<long> counts(means.values.size(), 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double v =
          matrix.values[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
      if (i == j || !std::isfinite(v)) continue;
      const std::size_t at =
          static_cast<std::size_t>(i / block) * static_cast<std::size_t>(blocks) + static_cast<std::size_t>(j / block);
      means.values[at] += v;
      ++counts[at];
    }
  for (std::size_t at = 0; at < means.values.size(); ++at)
    means.values[at] = counts[at] > 0 ? means.values[at] / static_cast<double>(counts[at]) : NAN;
  std::vector<std::string> ranges;
  for (int b = 0; b < blocks; ++b)
    ranges.push_back(std::to_string(b * block + 1) + "-" + std::to_string(std::min(n, (b + 1) * block)));
  return DrawHeatMap(means, ranges, title, false);
}

std::string BarChartSvg(const std::vector<std::string>& labels, const std::vector<Series>& series,
                        const std::string& title, const std::string& axis) {
  const double bar = 9, font = 11;
  const double group = bar * std::max<std::size_t>(series.size(), 1) + 5;
  const double label = LongestLabel(labels, font) + 10;
  const double plot = 420, top = 50;
  double lo = 0, hi = 0;
  for (const Series& s : series) {
    double a = 0, b = 0;
    MinMax(s.values, a, b);
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  if (hi <= lo) hi = lo + 1;
  const double width = label + plot + 40;
  const double height = top + labels.size() * group + 40;
  auto X = [&](double v) { return label + (v - lo) / (hi - lo) * plot; };
  // Series s in a colour of its own from the darker part of the scale.
  auto colour = [&series](std::size_t s) {
    return Viridis(series.size() > 1 ? 0.15 + 0.6 * s / (series.size() - 1) : 0.35);
  };
  Markup svg;
  StartSvg(svg, width, height, title);
  for (std::size_t s = 0; s < series.size(); ++s) {
    const double lx = label + 150 * static_cast<double>(s);
    svg.Empty("rect", {{"x", Num(lx)}, {"y", "28"}, {"width", "10"}, {"height", "10"}, {"fill", colour(s)}});
    svg.Element("text", series[s].name, {{"x", Num(lx + 14)}, {"y", "37"}, {"font-size", "11"}});
  }
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const double y = top + i * group;
    svg.Element(
        "text", labels[i],
        {{"x", Num(label - 4)}, {"y", Num(y + group / 2 + 2)}, {"font-size", Num(font, 0)}, {"text-anchor", "end"}});
    for (std::size_t s = 0; s < series.size(); ++s) {
      const double v = i < series[s].values.size() ? series[s].values[i] : NAN;
      if (!std::isfinite(v)) continue;
      // From 0 to v; lo <= min(0, v) and max(0, v) <= hi, so the bar stays in the plot.
      const double a = X(std::min(0.0, v)), b = X(std::max(0.0, v));
      svg.Open("rect", {{"x", Num(a)},
                        {"y", Num(y + s * bar)},
                        {"width", Num(b - a + 0.5)},
                        {"height", Num(bar - 1)},
                        {"fill", colour(s)}});
      svg.Element("title", labels[i] + " " + series[s].name + ": " + ValueText(v));
      svg.Close();
    }
  }
  const double axisY = top + labels.size() * group + 4;
  svg.Empty(
      "line",
      {{"x1", Num(label)}, {"x2", Num(label + plot)}, {"y1", Num(axisY)}, {"y2", Num(axisY)}, {"stroke", "#000000"}});
  for (int k = 0; k <= 4; ++k) {
    const double v = lo + (hi - lo) * k / 4;
    svg.Element("text", ValueText(std::round(v * 1e3) / 1e3),
                {{"x", Num(X(v))}, {"y", Num(axisY + 14)}, {"font-size", "10"}, {"text-anchor", "middle"}});
  }
  svg.Element("text", axis,
              {{"x", Num(label + plot / 2)}, {"y", Num(axisY + 30)}, {"font-size", "11"}, {"text-anchor", "middle"}});
  return svg.Finish();
}

namespace {

struct TreeLayout {
  std::vector<double> x, y;
  int leaves = 0;
  double depth = 0;
};

void Place(const Tree& tree, int id, double x, TreeLayout& layout) {
  const TreeNode& node = tree.nodes[static_cast<std::size_t>(id)];
  layout.x[static_cast<std::size_t>(id)] = x;
  layout.depth = std::max(layout.depth, x);
  if (node.leaf >= 0) {
    layout.y[static_cast<std::size_t>(id)] = layout.leaves++;
    return;
  }
  double sum = 0;
  for (int c : node.children) {
    Place(tree, c, x + std::max(0.0, tree.nodes[static_cast<std::size_t>(c)].length), layout);
    sum += layout.y[static_cast<std::size_t>(c)];
  }
  layout.y[static_cast<std::size_t>(id)] = node.children.empty() ? 0 : sum / node.children.size();
}

}  // namespace

std::string TreeSvg(const Tree& tree, const std::vector<std::string>& names, const std::string& title) {
  TreeLayout layout;
  layout.x.assign(tree.nodes.size(), 0);
  layout.y.assign(tree.nodes.size(), 0);
  if (tree.root >= 0) Place(tree, tree.root, 0, layout);
  const double row = 14, font = 11, plot = 460, top = 34;
  const double width = 20 + plot + LongestLabel(names, font) + 20;
  const double height = top + std::max(layout.leaves, 1) * row + 40;
  const double scale = layout.depth > 0 ? plot / layout.depth : 0;
  auto X = [&](int id) { return 10 + layout.x[static_cast<std::size_t>(id)] * scale; };
  auto Y = [&](int id) { return top + layout.y[static_cast<std::size_t>(id)] * row + row / 2; };
  Markup svg;
  StartSvg(svg, width, height, title);
  for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
    const TreeNode& node = tree.nodes[id];
    const int i = static_cast<int>(id);
    if (node.leaf >= 0) {
      svg.Element("text", names[static_cast<std::size_t>(node.leaf)],
                  {{"x", Num(X(i) + 4)}, {"y", Num(Y(i) + 4)}, {"font-size", Num(font, 0)}});
      continue;
    }
    if (node.children.empty()) continue;
    double y0 = Y(node.children.front()), y1 = y0;
    for (int c : node.children) {
      y0 = std::min(y0, Y(c));
      y1 = std::max(y1, Y(c));
      svg.Empty("line", {{"x1", Num(X(i))},
                         {"x2", Num(X(c))},
                         {"y1", Num(Y(c))},
                         {"y2", Num(Y(c))},
                         {"stroke", Viridis(0.25)},
                         {"stroke-width", "1.5"}});
    }
    svg.Empty("line", {{"x1", Num(X(i))},
                       {"x2", Num(X(i))},
                       {"y1", Num(y0)},
                       {"y2", Num(y1)},
                       {"stroke", Viridis(0.25)},
                       {"stroke-width", "1.5"}});
  }
  // Scale bar of a tenth of the depth.
  if (layout.depth > 0) {
    const double unit = layout.depth / 10;
    const double y = height - 18;
    svg.Empty("line",
              {{"x1", "10"}, {"x2", Num(10 + unit * scale)}, {"y1", Num(y)}, {"y2", Num(y)}, {"stroke", "#000000"}});
    svg.Element("text", ValueText(std::round(unit * 1e5) / 1e5),
                {{"x", Num(14 + unit * scale)}, {"y", Num(y + 4)}, {"font-size", "10"}});
  }
  return svg.Finish();
}

std::string HistogramSvg(const MatrixSummary& summary, const std::string& title) {
  const double width = 520, height = 260, left = 50, plot = 440, top = 40, tall = 170;
  long most = 1;
  for (long c : summary.histogram) most = std::max(most, c);
  Markup svg;
  StartSvg(svg, width, height, title);
  const std::size_t bins = summary.histogram.size();
  for (std::size_t k = 0; k < bins; ++k) {
    const double h = tall * static_cast<double>(summary.histogram[k]) / most;
    svg.Open("rect", {{"x", Num(left + plot * k / bins)},
                      {"y", Num(top + tall - h)},
                      {"width", Num(plot / bins - 1)},
                      {"height", Num(h)},
                      {"fill", Viridis(0.35)}});
    svg.Element("title", std::to_string(summary.histogram[k]) + " pairs");
    svg.Close();
  }
  svg.Empty("line", {{"x1", Num(left)},
                     {"x2", Num(left + plot)},
                     {"y1", Num(top + tall)},
                     {"y2", Num(top + tall)},
                     {"stroke", "#000000"}});
  svg.Element("text", ValueText(summary.minimum), {{"x", Num(left)}, {"y", Num(top + tall + 14)}, {"font-size", "10"}});
  svg.Element("text", ValueText(summary.maximum),
              {{"x", Num(left + plot)}, {"y", Num(top + tall + 14)}, {"font-size", "10"}, {"text-anchor", "end"}});
  svg.Element("text", "most frequent bin: " + std::to_string(most) + " pairs",
              {{"x", Num(left)}, {"y", Num(top + tall + 34)}, {"font-size", "10"}});
  return svg.Finish();
}

}  // namespace report
}  // namespace qvl
