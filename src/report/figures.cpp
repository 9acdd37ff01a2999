/*
 * Turns computed results into SVG pictures, returned as strings: heat maps, bar charts, trees,
 * histograms and scatter plots. A drawing function first works out its layout in pixels, then
 * opens the document with StartSvg, adds shapes to a Markup object and returns the text from
 * Finish. Elements paint over earlier ones, so the order of the calls matters. RoundTicks chooses
 * axis values and TickText writes them with matching decimals, while Viridis turns a share from 0
 * to 1 into a colour. Apart from constants the functions share no state.
 */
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

// Expects components from 0 to 255, two hex digits each: 68, 1, 84 gives #440154. The buffer holds
// exactly those seven characters and the closing zero.
std::string Hex(int r, int g, int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", r, g, b);
  return buf;
}

// Estimates the width in pixels from the byte count: 10 bytes at size 11 give 10 * 11 * 0.62 =
// 68.2. A letter of several UTF-8 bytes counts more than once, which only makes the room larger.
// An empty list still gets the width of one character.
double LongestLabel(const std::vector<std::string>& names, double font) {
  std::size_t longest = 1;
  for (const std::string& n : names) longest = std::max(longest, n.size());
  return static_cast<double>(longest) * font * kCharWidth;
}

// Opens the SVG document of the given size (wider where the title needs
// it) with its title and style.
void StartSvg(Markup& svg, double width, double height, const std::string& title) {
  std::size_t glyphs = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so an accented letter counts
  // as one glyph.
  for (unsigned char c : title)
    if ((c & 0xc0) != 0x80) ++glyphs;
  // A title of 40 glyphs needs 16 + 40 * 14 * 0.66 = 385.6, rounded up to 386. The factor is
  // larger than kCharWidth because the title is set in bold. Only the local copy of width grows;
  // the caller's layout stays as it was.
  width = std::max(width, std::ceil(16 + static_cast<double>(glyphs) * 14 * 0.66));
  svg.Open("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                   {"width", Num(width, 0)},
                   {"height", Num(height, 0)},
                   {"viewBox", "0 0 " + Num(width, 0) + " " + Num(height, 0)},
                   {"font-family", "DejaVu Sans, Arial, Helvetica, sans-serif"},
                   {"role", "img"}});
  // A title element names the document for screen readers and tooltips without being drawn; the
  // visible heading is the text element below.
  svg.Element("title", title);
  // The white background has to be the first shape, since it would cover whatever was drawn before
  // it.
  svg.Empty("rect", {{"width", Num(width, 0)}, {"height", Num(height, 0)}, {"fill", "#ffffff"}});
  svg.Element("text", title, {{"x", "8"}, {"y", "18"}, {"font-size", "14"}, {"font-weight", "bold"}});
}

// Leaves out NaN and infinities: 0.2, NaN, 0.5 gives 0.2 and 0.5. Without a finite value lo stays
// at plus and hi at minus infinity, the closing test fails and both become 0, so callers get
// finite limits in either case.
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

// A colour key: a bar of the scale from lo to hi at (x, y), 200 wide, with
// round ticks and a line that says what its ends are.
void ColourKey(Markup& svg, double x, double y, double lo, double hi) {
  // Forty strips, 5 wide each, stand in for a gradient. A strip takes the colour at its middle,
  // the first one at 0.5 / 40 = 0.0125, and is drawn 0.3 wider so that no seam shows between
  // neighbours.
  const int steps = 40;
  const double w = 200.0 / steps;
  for (int k = 0; k < steps; ++k)
    svg.Empty("rect", {{"x", Num(x + k * w)},
                       {"y", Num(y)},
                       {"width", Num(w + 0.3)},
                       {"height", "10"},
                       {"fill", Viridis((k + 0.5) / steps)}});
  const std::vector<double> ticks = RoundTicks(lo, hi, 4);
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 0;
  // With equal limits the position below would divide by zero, so the ticks are left out and the
  // caption names the single value instead.
  if (hi > lo)
    for (double t : ticks) {
      // On a scale from 0.1 to 0.5 the tick for 0.2 sits 200 * 0.1 / 0.4 = 50 to the right of x.
      const double tx = x + 200 * (t - lo) / (hi - lo);
      svg.Empty("line",
                {{"x1", Num(tx)}, {"x2", Num(tx)}, {"y1", Num(y + 10)}, {"y2", Num(y + 13)}, {"stroke", "#000000"}});
      svg.Element("text", TickText(t, step),
                  {{"x", Num(tx)}, {"y", Num(y + 23)}, {"font-size", "10"}, {"text-anchor", "middle"}});
    }
  svg.Element("text",
              hi > lo ? "colour scale from the smallest value (" + SignificantText(lo, 3) + ") to the largest (" +
                            SignificantText(hi, 3) + ")"
                      : "every value " + SignificantText(lo, 3),
              {{"x", Num(x)}, {"y", Num(y + 36)}, {"font-size", "10"}});
}

}  // namespace

// Tries steps of 1, 2 and 5 times a power of ten, from fine to coarse, until at most `most`
// multiples fit between the limits. For 0 to 37 with 4 ticks, steps 1, 2 and 5 give 38, 19 and 8
// ticks, then step 10 gives 0, 10, 20, 30.
std::vector<double> RoundTicks(double lo, double hi, int most) {
  // Equal, reversed or non-finite limits give lo as the single tick. Callers that derive a step
  // from two ticks therefore need a value of their own for this case.
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return {lo};
  // The count is also a divisor in the next line, so 0 must not get through.
  if (most < 2) most = 2;
  // The power of ten at or below the ideal spacing. It is the finest step tried, and the loop only
  // makes it coarser.
  double step = std::pow(10.0, std::floor(std::log10((hi - lo) / most)));
  const double factors[3] = {1, 2, 5};
  for (int k = 0;; ++k) {
    // k % 3 picks the factor and the whole-number division k / 3 the decade: k = 2 gives 5 times
    // the first step, k = 3 gives 10 times.
    const double s = factors[k % 3] * step * std::pow(10.0, k / 3);
    // The slack keeps a limit that is itself a multiple but divides slightly off. 0.3 / 0.1 comes
    // out just below 3 in binary, and the floor would lose that tick.
    const double first = std::ceil(lo / s - 1e-9), last = std::floor(hi / s + 1e-9);
    if (last - first + 1 <= most) {
      std::vector<double> ticks;
      // t counts whole multiples, so the rounding errors of a repeated addition of the step do not
      // build up.
      for (double t = first; t <= last; ++t) {
        const double v = t * s;
        ticks.push_back(v == 0 ? 0.0 : v);  // no -0
      }
      return ticks;
    }
  }
}

// Takes as many decimals as the step needs: 0.05 has the logarithm -1.3, floor -2, hence two
// decimals, while 20 needs none. A step of 0 stands for a lone tick and gets four. The 1e-9 keeps
// a power of ten in its own decade if its logarithm comes out slightly low.
std::string TickText(double value, double step) {
  const int decimals = step > 0 ? std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))) : 4;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // Text made up of minus signs, zeros and points alone is a rounded zero. It is written anew
  // without the sign, so -0.00 becomes 0.00.
  if (text.find_first_not_of("-0.") == std::string::npos) text = decimals > 0 ? "0." + std::string(decimals, '0') : "0";
  return text;
}

// Small values get more decimals: 0.01234 with 3 digits has magnitude -2, hence 4 decimals and the
// text 0.0123. Values with more whole digits than asked for are rounded to a unit instead: 1234
// has the unit 10 and gives 1230.
std::string SignificantText(double value, int digits) {
  if (std::isnan(value)) return "NA";
  // Has to be settled before the logarithm, which is minus infinity at 0 and cannot be converted
  // to an int.
  if (value == 0) return "0";
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::max(0, digits - 1 - magnitude);
  const double unit = std::pow(10.0, magnitude - digits + 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, decimals > 0 ? value : std::round(value / unit) * unit);
  return buf;
}

// Interpolates linearly between two neighbouring stops. t = 0.25 becomes 2.5, halfway between
// stops 2 and 3, and gives 59, 82, 138 or #3b528a. NaN has a grey that is not on the scale, so
// undefined values stand out.
std::string Viridis(double t) {
  if (std::isnan(t)) return "#bdbdbd";
  // Values outside 0 to 1 take the colour of the nearer end, so callers need not clamp.
  t = std::min(1.0, std::max(0.0, t)) * 10.0;
  // Capped at 9 because stop k + 1 is read as well. t = 1 then gives k = 9 and f = 1, which is
  // exactly the last stop.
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
  // Up to 30 rows the cells are 34 wide, enough for a printed value. Beyond that the map aims at
  // 560 in all within limits of 11 and 28: 40 rows give cells of 14, 100 rows stop at 11.
  const bool values = n <= 30;
  const double cell = values ? 34.0 : std::min(28.0, std::max(11.0, 560.0 / std::max(n, 1)));
  const double font = std::min(12.0, cell * 0.8);
  // The same names label rows and columns, so this one length is the left margin and, for the
  // rotated names, also part of the top margin.
  const double label = LongestLabel(names, font) + 8;
  const double top = 30 + label;
  const bool marks = cells && !matrix.p.empty();
  // The second term leaves room for the colour key and its captions when the matrix itself is
  // narrow.
  const double width = std::max(label + n * cell + 20, label + 330.0);
  // The extra 30 hold the two lines that explain the marks.
  const double height = top + n * cell + (marks ? 92 : 62);
  // The colour scale spans the entries off the diagonal.
  std::vector<double> off;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j) off.push_back(matrix.At(i, j));
  double lo = 0, hi = 0;
  // Without a defined entry both limits are 0, and the defined cells then take the middle colour.
  MinMax(off, lo, hi);
  Markup svg;
  StartSvg(svg, width, height, title);
  for (int i = 0; i < n; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    svg.Element("text", name,
                {{"x", Num(label - 4)},
                 {"y", Num(top + (i + 0.5) * cell + font * 0.35)},
                 {"font-size", Num(font, 1)},
                 {"text-anchor", "end"}});
    // The text is turned about its own starting point, so it runs upwards from just above the
    // matrix. The shift of 0.35 font sizes brings it to the middle of the column.
    const double cx = label + (i + 0.5) * cell + font * 0.35;
    svg.Element("text", name,
                {{"x", Num(cx)},
                 {"y", Num(top - 4)},
                 {"font-size", Num(font, 1)},
                 {"transform", "rotate(-90 " + Num(cx) + " " + Num(top - 4) + ")"}});
  }
  const double valueFont = 9.5;
  // With cells the diagonal is white, a population against itself. In the block map it holds the
  // mean of the pairs inside a block and is coloured. That mean is not part of the scale's range,
  // so it may lie outside and take an end colour.
  auto colour = [&](int i, int j) {
    const double v = matrix.At(i, j);
    if (i == j && cells) return std::string("#ffffff");
    return Viridis(std::isnan(v) ? NAN : hi > lo ? (v - lo) / (hi - lo) : 0.5);
  };
  // k runs to the first column of another colour, and j goes on from there. Colours A A A B give
  // one rectangle three cells wide and one of a single cell.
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
      const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
      const double x = label + j * cell, y = top + i * cell;
      // The rectangle stays open so that the title becomes its child, which browsers show as the
      // tooltip of that shape.
      svg.Open("rect",
               {{"x", Num(x)}, {"y", Num(y)}, {"width", Num(cell)}, {"height", Num(cell)}, {"fill", colour(i, j)}});
      svg.Element("title", names[static_cast<std::size_t>(i)] + " / " + names[static_cast<std::size_t>(j)] + ": " +
                               ValueText(v));
      svg.Close();
      // Diagonal cells keep their tooltip but get neither a value nor a mark.
      if (i == j) continue;
      // Dark text on the light end of the scale, white on the dark end.
      const std::string ink = !std::isnan(v) && t > 0.55 ? "#000000" : "#ffffff";
      if (values) {
        // More than five characters do not fit the cell well, so one digit is given up: 0.0123
        // becomes 0.012.
        std::string text = SignificantText(v, 3);
        if (text.size() > 5) text = SignificantText(v, 2);
        svg.Element("text", std::isnan(v) ? "n.d." : text,
                    {{"x", Num(x + cell / 2)},
                     {"y", Num(y + cell / 2 + valueFont * 0.35)},
                     {"font-size", Num(valueFont, 1)},
                     {"text-anchor", "middle"},
                     {"fill", std::isnan(v) ? "#000000" : ink}});
      }
      if (marks) {
        const double p =
            matrix.p[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
        // A NaN p-value fails both comparisons and so gets no mark.
        const char* mark = (p < 0.01) ? "**" : (p < 0.05 ? "*" : nullptr);
        // Nothing else follows in the loop body, so continue simply leaves the cell without a
        // mark, as it does for an undefined value.
        if (mark == nullptr || std::isnan(v)) continue;
        if (values)  // in the corner, beside the value
          svg.Element(
              "text", mark,
              {{"x", Num(x + cell - 2)}, {"y", Num(y + 9)}, {"font-size", "9"}, {"text-anchor", "end"}, {"fill", ink}});
        else
          svg.Element("text", mark,
                      {{"x", Num(x + cell / 2)},
                       {"y", Num(y + cell * 0.8)},
                       {"font-size", Num(font, 1)},
                       {"text-anchor", "middle"},
                       {"fill", ink}});
      }
    }
  // The key starts 12 below the matrix and its caption lies 36 further down, at 48. The lines
  // about the marks therefore begin at 64.
  ColourKey(svg, label, top + n * cell + 12, lo, hi);
  // The marks explained in the figure itself, for the file on its own.
  if (marks) {
    svg.Element("text", "* p < 0.05, ** p < 0.01",
                {{"x", Num(label)}, {"y", Num(top + n * cell + 64)}, {"font-size", "10"}});
    svg.Element("text", "above the diagonal raw, below corrected for pairs",
                {{"x", Num(label)}, {"y", Num(top + n * cell + 78)}, {"font-size", "10"}});
  }
  return svg.Finish();
}

}  // namespace

// Division rounded up: the smallest block size that leaves at most kHeatMapCells blocks per side.
// One population above the limit already gives blocks of 2.
int HeatMapBlock(int n) { return n <= kHeatMapCells ? 1 : (n + kHeatMapCells - 1) / kHeatMapCells; }

std::string HeatMapSvg(const PairMatrix& matrix, const std::vector<std::string>& names, const std::string& title) {
  const int n = matrix.size;
  const int block = HeatMapBlock(n);
  // At this size each population keeps its own cell, name and tooltip. The averaging below is for
  // larger matrices and drops the p-values.
  if (block == 1) return DrawHeatMap(matrix, names, title, true);
  // Blocks of `block` neighbouring populations, each the mean of the
  // defined entries between two different populations in it, labelled by
  // the populations' numbers.
  const int blocks = (n + block - 1) / block;
  PairMatrix means;
  means.size = blocks;
  // Holds sums first and becomes means once they are divided by counts, which uses the same index.
  means.values.assign(static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blocks), 0.0);
  std::vector<long> counts(means.values.size(), 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double v =
          matrix.values[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)];
      // The diagonal would pull the mean of a block towards the value of a population with itself,
      // and one NaN would make the whole mean NaN.
      if (i == j || !std::isfinite(v)) continue;
      const std::size_t at =
          static_cast<std::size_t>(i / block) * static_cast<std::size_t>(blocks) + static_cast<std::size_t>(j / block);
      means.values[at] += v;
      ++counts[at];
    }
  // A block pair without a defined entry becomes NaN and is drawn grey. This happens to a last
  // block of one population, which has no pair of its own: with 5 populations in blocks of 2, the
  // third block against itself.
  for (std::size_t at = 0; at < means.values.size(); ++at)
    means.values[at] = counts[at] > 0 ? means.values[at] / static_cast<double>(counts[at]) : NAN;
  // Numbers start at 1 and the last range is cut at n: 5 populations in blocks of 2 give 1-2, 3-4
  // and 5-5.
  std::vector<std::string> ranges;
  for (int b = 0; b < blocks; ++b)
    ranges.push_back(std::to_string(b * block + 1) + "-" + std::to_string(std::min(n, (b + 1) * block)));
  return DrawHeatMap(means, ranges, title, false);
}

std::string BarChartSvg(const std::vector<std::string>& labels, const std::vector<Series>& series,
                        const std::string& title, const std::string& axis) {
  const double bar = 9, font = 11;
  // One bar per series and a gap of 5: three series make a group 32 high. Without a series the
  // height of one bar is kept, so the labels do not run together.
  const double group = bar * std::max<std::size_t>(series.size(), 1) + 5;
  const double label = LongestLabel(labels, font) + 10;
  const double plot = 420, top = 50;
  // Starting from 0 keeps zero on the axis, which the bars need because they are drawn from there.
  // A series without finite values comes back from MinMax as 0 and 0 and changes nothing.
  double lo = 0, hi = 0;
  for (const Series& s : series) {
    double a = 0, b = 0;
    MinMax(s.values, a, b);
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
  // Happens when no value differs from 0; the axis then runs to 1, and X does not divide by zero.
  if (hi <= lo) hi = lo + 1;
  // The axis from and to round ticks around the values.
  std::vector<double> ticks = RoundTicks(lo, hi, 6);
  // The first ticks serve to find the step, then the limits move out to whole steps. Values up to
  // 0.37 give the step 0.1 and an upper limit of 0.4, again with slack for limits that are already
  // whole steps.
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
  lo = std::floor(lo / step + 1e-9) * step;
  hi = std::ceil(hi / step - 1e-9) * step;
  // Chosen anew for the widened limits, with one more tick allowed because the widening can add
  // one at an end.
  ticks = RoundTicks(lo, hi, 7);
  const double width = label + plot + 40;
  const double height = top + labels.size() * group + 40;
  auto X = [&](double v) { return label + (v - lo) / (hi - lo) * plot; };
  // Series s in a colour of its own from the darker part of the scale.
  auto colour = [&series](std::size_t s) {
    // Three series get 0.15, 0.45 and 0.75, which stays clear of the light yellow end that is hard
    // to see on white. The test on the size also avoids dividing by zero for a single series.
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
      // A series may be shorter than the labels. Its absent values count as NaN and leave a gap,
      // so the other bars keep their places.
      const double v = i < series[s].values.size() ? series[s].values[i] : NAN;
      if (!std::isfinite(v)) continue;
      // From 0 to v; lo <= min(0, v) and max(0, v) <= hi, so the bar stays in the plot.
      const double a = X(std::min(0.0, v)), b = X(std::max(0.0, v));
      // The extra 0.5 keeps a value of 0 visible as a thin line, and the height of bar - 1 leaves
      // a gap to the next series.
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
  for (double v : ticks) {
    svg.Empty(
        "line",
        {{"x1", Num(X(v))}, {"x2", Num(X(v))}, {"y1", Num(axisY)}, {"y2", Num(axisY + 3)}, {"stroke", "#000000"}});
    // The decimals follow the second set of ticks, whose step may differ from the one that set the
    // limits.
    svg.Element("text", TickText(v, ticks.size() > 1 ? ticks[1] - ticks[0] : step),
                {{"x", Num(X(v))}, {"y", Num(axisY + 14)}, {"font-size", "10"}, {"text-anchor", "middle"}});
  }
  svg.Element("text", axis,
              {{"x", Num(label + plot / 2)}, {"y", Num(axisY + 30)}, {"font-size", "11"}, {"text-anchor", "middle"}});
  return svg.Finish();
}

namespace {

// Positions in tree units, before scaling: x is the branch length summed from the root, y a row
// number that may be fractional for inner nodes. leaves is the next free row and depth the largest
// x so far. Both vectors need one entry per node before Place runs, since it writes by node index.
struct TreeLayout {
  std::vector<double> x, y;
  int leaves = 0;
  double depth = 0;
};

// Walks the tree depth first. Leaves take the next free row in the order they are met, so a
// subtree fills neighbouring rows and branches do not cross. An inner node needs the rows of its
// children and is placed after them: leaves in rows 0 and 1 put it at 0.5, and its own parent with
// a further leaf in row 2 lies at 1.25.
void Place(const Tree& tree, int id, double x, TreeLayout& layout) {
  const TreeNode& node = tree.nodes[static_cast<std::size_t>(id)];
  layout.x[static_cast<std::size_t>(id)] = x;
  layout.depth = std::max(layout.depth, x);
  if (node.leaf >= 0) {
    // The leaf takes the count before the increment, so rows start at 0 and leaves ends as the
    // number of rows.
    layout.y[static_cast<std::size_t>(id)] = layout.leaves++;
    return;
  }
  double sum = 0;
  for (int c : node.children) {
    // A negative branch length counts as 0, so that a child does not end up left of its parent.
    Place(tree, c, x + std::max(0.0, tree.nodes[static_cast<std::size_t>(c)].length), layout);
    sum += layout.y[static_cast<std::size_t>(c)];
  }
  // An inner node without children gets row 0 instead of a division by zero; TreeSvg leaves it
  // out.
  layout.y[static_cast<std::size_t>(id)] = node.children.empty() ? 0 : sum / node.children.size();
}

}  // namespace

std::string TreeSvg(const Tree& tree, const std::vector<std::string>& names, const std::string& title) {
  TreeLayout layout;
  // Sized here because Place writes by index. A negative root means there is nothing to place.
  layout.x.assign(tree.nodes.size(), 0);
  layout.y.assign(tree.nodes.size(), 0);
  if (tree.root >= 0) Place(tree, tree.root, 0, layout);
  const double row = 14, font = 11, plot = 460, top = 34, left = 28;  // room for support left of the root
  const double width = left + 10 + plot + LongestLabel(names, font) + 20;
  const double height = top + std::max(layout.leaves, 1) * row + 40;
  // The deepest node ends at the full plot width. When all branches have length 0, the scale of 0
  // puts the nodes on the left edge instead of dividing by zero.
  const double scale = layout.depth > 0 ? plot / layout.depth : 0;
  auto X = [&](int id) { return left + layout.x[static_cast<std::size_t>(id)] * scale; };
  // Half a row is added so that lines and labels sit in the middle of their rows.
  auto Y = [&](int id) { return top + layout.y[static_cast<std::size_t>(id)] * row + row / 2; };
  Markup svg;
  StartSvg(svg, width, height, title);
  // The order of the nodes in the list does not matter here, since Place has fixed all positions
  // beforehand.
  for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
    const TreeNode& node = tree.nodes[id];
    const int i = static_cast<int>(id);
    if (node.leaf >= 0) {
      svg.Element("text", names[static_cast<std::size_t>(node.leaf)],
                  {{"x", Num(X(i) + 4)}, {"y", Num(Y(i) + 4)}, {"font-size", Num(font, 0)}});
      continue;
    }
    if (node.children.empty()) continue;
    // y0 and y1 grow to the highest and lowest child, and the vertical line drawn after the loop
    // joins exactly that span.
    double y0 = Y(node.children.front()), y1 = y0;
    for (int c : node.children) {
      y0 = std::min(y0, Y(c));
      y1 = std::max(y1, Y(c));
      // A branch runs level at the height of the child, from the parent's x to the child's, so its
      // drawn length shows the branch length.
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
    // The support on the branch that leads to the node, at its end.
    if (node.support >= 0 && i != tree.root)
      svg.Element("text", std::to_string(node.support),
                  {{"x", Num(X(i) - 2)},
                   {"y", Num(Y(i) - 3)},
                   {"font-size", "9"},
                   {"text-anchor", "end"},
                   {"fill", "#b2182b"}});
  }
  // Scale bar of a round length near a fifth of the depth.
  if (layout.depth > 0) {
    // For a depth of 2 the ticks are sought between 0 and 0.8, which gives 0 and 0.5 and a bar of
    // 0.5, 115 pixels long. For a depth of 1 the range up to 0.4 yields a single tick, and the bar
    // falls back to a fifth of the depth, 0.2.
    const std::vector<double> ticks = RoundTicks(0, layout.depth / 2.5, 2);
    const double unit = ticks.size() > 1 ? ticks[1] - ticks[0] : layout.depth / 5;
    const double y = height - 18;
    svg.Empty(
        "line",
        {{"x1", Num(left)}, {"x2", Num(left + unit * scale)}, {"y1", Num(y)}, {"y2", Num(y)}, {"stroke", "#000000"}});
    // Value and step are the same, so the label has just the decimals the unit needs.
    svg.Element("text", TickText(unit, unit),
                {{"x", Num(left + 4 + unit * scale)}, {"y", Num(y + 4)}, {"font-size", "10"}});
  }
  return svg.Finish();
}

std::string HistogramSvg(const MatrixSummary& summary, const std::string& title, const std::string& axis) {
  const double left = 62, plot = 440, top = 40, tall = 170;
  const double width = left + plot + 30, height = top + tall + 58;
  // Starts at 1, which keeps the count axis above zero height when the bins are empty.
  long most = 1;
  for (long c : summary.histogram) most = std::max(most, c);
  const std::vector<double> counts = RoundTicks(0, static_cast<double>(most), 5);
  const double countStep = counts.size() > 1 ? counts[1] - counts[0] : 1;
  // The axis ends on a whole step at or above the fullest bin. With 37 pairs the step is 10 and
  // the top 40, so that bar is 170 * 37 / 40 = 157.25 high.
  const double countTop = std::max(static_cast<double>(most), std::ceil(most / countStep - 1e-9) * countStep);
  Markup svg;
  StartSvg(svg, width, height, title);
  const std::size_t bins = summary.histogram.size();
  const double lo = summary.minimum, hi = summary.maximum;
  const std::vector<double> ticks = RoundTicks(lo, hi, 6);
  // Stays 0 when minimum and maximum agree and RoundTicks returns one tick; TickText then writes
  // four decimals.
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 0;
  // Used for the tooltips only; the drawn bars share the plot width evenly. From 0 to 0.5 in 5
  // bins it is 0.1, and the bin k = 2 reads 0.2 to 0.3.
  const double binWidth = bins > 0 ? (hi - lo) / bins : 0;
  for (std::size_t k = 0; k < bins; ++k) {
    // SVG y grows downwards, so a bar starts at top + tall - h and reaches down to the axis.
    const double h = tall * static_cast<double>(summary.histogram[k]) / countTop;
    svg.Open("rect", {{"x", Num(left + plot * k / bins)},
                      {"y", Num(top + tall - h)},
                      {"width", Num(plot / bins - 1)},
                      {"height", Num(h)},
                      {"fill", Viridis(0.35)}});
    svg.Element("title", SignificantText(lo + k * binWidth, 3) + " to " + SignificantText(lo + (k + 1) * binWidth, 3) +
                             ": " + std::to_string(summary.histogram[k]) + " pairs");
    svg.Close();
  }
  svg.Empty("line", {{"x1", Num(left)},
                     {"x2", Num(left + plot)},
                     {"y1", Num(top + tall)},
                     {"y2", Num(top + tall)},
                     {"stroke", "#000000"}});
  svg.Empty("line",
            {{"x1", Num(left)}, {"x2", Num(left)}, {"y1", Num(top)}, {"y2", Num(top + tall)}, {"stroke", "#000000"}});
  // The count axis.
  for (double c : RoundTicks(0, countTop, 5)) {
    const double y = top + tall - tall * c / countTop;
    svg.Empty("line",
              {{"x1", Num(left - 3)}, {"x2", Num(left)}, {"y1", Num(y)}, {"y2", Num(y)}, {"stroke", "#000000"}});
    svg.Element("text", TickText(c, countStep < 1 ? 1 : countStep),
                {{"x", Num(left - 5)}, {"y", Num(y + 3.5)}, {"font-size", "10"}, {"text-anchor", "end"}});
  }
  const double mid = top + tall / 2;
  svg.Element("text", "pairs",
              {{"x", "14"},
               {"y", Num(mid)},
               {"font-size", "11"},
               {"text-anchor", "middle"},
               {"transform", "rotate(-90 14 " + Num(mid) + ")"}});
  // The value axis: the bins run from the smallest to the largest value.
  auto X = [&](double v) { return hi > lo ? left + plot * (v - lo) / (hi - lo) : left; };
  // When the smallest and largest values agree, the one tick lands on the left edge, since X
  // returns left instead of dividing by zero.
  for (double v : ticks) {
    svg.Empty("line", {{"x1", Num(X(v))},
                       {"x2", Num(X(v))},
                       {"y1", Num(top + tall)},
                       {"y2", Num(top + tall + 3)},
                       {"stroke", "#000000"}});
    svg.Element("text", TickText(v, step),
                {{"x", Num(X(v))}, {"y", Num(top + tall + 14)}, {"font-size", "10"}, {"text-anchor", "middle"}});
  }
  svg.Element(
      "text", axis.empty() ? summary.statistic : axis,
      {{"x", Num(left + plot / 2)}, {"y", Num(top + tall + 32)}, {"font-size", "11"}, {"text-anchor", "middle"}});
  return svg.Finish();
}

std::string ScatterSvg(const ScatterPlot& plot) {
  const double plotSize = 420, left = 60, top = 40, font = 11;
  const double legend = LongestLabel(plot.groupNames, font) + 30;
  const double rows = static_cast<double>(plot.groupNames.size());
  const double width = left + plotSize + 20 + legend;
  // The legend takes 16 per group and can be taller than the plot: 30 groups need 40 + 480 + 20 =
  // 540 against 510.
  const double height = std::max(top + plotSize + 50, top + 16 * rows + 20);
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  MinMax(plot.x, x0, x1);
  MinMax(plot.y, y0, y1);
  // A margin of 5 % keeps dots at the extremes clear of the frame. When the values on an axis are
  // all the same, the margin is 1 on either side, and X or Y divides by 2 instead of 0.
  const double padX = x1 > x0 ? 0.05 * (x1 - x0) : 1, padY = y1 > y0 ? 0.05 * (y1 - y0) : 1;
  x0 -= padX;
  x1 += padX;
  y0 -= padY;
  y1 += padY;
  auto X = [&](double v) { return left + (v - x0) / (x1 - x0) * plotSize; };
  // Flipped, because SVG y grows downwards while larger values belong at the top.
  auto Y = [&](double v) { return top + plotSize - (v - y0) / (y1 - y0) * plotSize; };
  auto colour = [&plot](int g) {
    const std::size_t n = plot.groupNames.size();
    // Stops at 0.9, short of the lightest yellow: four groups get 0, 0.3, 0.6 and 0.9. Dots and
    // legend both call this, so they agree.
    return Viridis(n > 1 ? 0.9 * g / static_cast<double>(n - 1) : 0.35);
  };
  Markup svg;
  StartSvg(svg, width, height, plot.title);
  svg.Empty("rect", {{"x", Num(left)},
                     {"y", Num(top)},
                     {"width", Num(plotSize)},
                     {"height", Num(plotSize)},
                     {"fill", "none"},
                     {"stroke", "#000000"}});
  // Taken from the padded limits, so the ticks span the whole frame and not just the range of the
  // data.
  const std::vector<double> xTicks = RoundTicks(x0, x1, 6), yTicks = RoundTicks(y0, y1, 6);
  const auto stepOf = [](const std::vector<double>& t) { return t.size() > 1 ? t[1] - t[0] : 0.0; };
  for (double vx : xTicks)
    svg.Element("text", TickText(vx, stepOf(xTicks)),
                {{"x", Num(X(vx))}, {"y", Num(top + plotSize + 14)}, {"font-size", "10"}, {"text-anchor", "middle"}});
  for (double vy : yTicks)
    svg.Element("text", TickText(vy, stepOf(yTicks)),
                {{"x", Num(left - 4)}, {"y", Num(Y(vy) + 3)}, {"font-size", "10"}, {"text-anchor", "end"}});
  svg.Element("text", plot.xLabel,
              {{"x", Num(left + plotSize / 2)},
               {"y", Num(top + plotSize + 32)},
               {"font-size", "11"},
               {"text-anchor", "middle"}});
  svg.Element("text", plot.yLabel,
              {{"x", "14"},
               {"y", Num(top + plotSize / 2)},
               {"font-size", "11"},
               {"text-anchor", "middle"},
               {"transform", "rotate(-90 14 " + Num(top + plotSize / 2) + ")"}});
  // The shorter of the two vectors sets the number of points, and a missing group entry counts as
  // group 0.
  for (std::size_t i = 0; i < plot.x.size() && i < plot.y.size(); ++i) {
    if (!std::isfinite(plot.x[i]) || !std::isfinite(plot.y[i])) continue;
    const int g = i < plot.group.size() ? plot.group[i] : 0;
    svg.Open("circle", {{"cx", Num(X(plot.x[i]))},
                        {"cy", Num(Y(plot.y[i]))},
                        {"r", "3"},
                        {"fill", colour(g)},
                        {"fill-opacity", "0.8"}});
    // A negative group turns into a huge number in this cast and fails the test too, so no name is
    // read from outside the list.
    if (static_cast<std::size_t>(g) < plot.groupNames.size())
      svg.Element("title", plot.groupNames[static_cast<std::size_t>(g)]);
    svg.Close();
  }
  if (std::isfinite(plot.slope) && std::isfinite(plot.intercept)) {
    // Takes the margin off again, so the line runs from the smallest to the largest x of the data
    // and not to the frame.
    const double a = x0 + padX, b = x1 - padX;
    svg.Empty("line", {{"x1", Num(X(a))},
                       {"y1", Num(Y(plot.intercept + plot.slope * a))},
                       {"x2", Num(X(b))},
                       {"y2", Num(Y(plot.intercept + plot.slope * b))},
                       {"stroke", "#000000"}});
  }
  const double lx = left + plotSize + 20;
  for (std::size_t g = 0; g < plot.groupNames.size(); ++g) {
    const double y = top + 16 * static_cast<double>(g);
    svg.Empty("circle", {{"cx", Num(lx + 5)}, {"cy", Num(y + 6)}, {"r", "4"}, {"fill", colour(static_cast<int>(g))}});
    svg.Element("text", plot.groupNames[g], {{"x", Num(lx + 14)}, {"y", Num(y + 10)}, {"font-size", Num(font, 0)}});
  }
  return svg.Finish();
}

// Heat map of a table of rows x columns (row-major values) with a mark on
// the cells named in `marked` and a note on the marks below the key.
std::string GridHeatMapSvg(const std::vector<std::string>& rows, const std::vector<std::string>& columns,
                           const std::vector<double>& values, const std::vector<bool>& marked, double lo, double hi,
                           const std::string& title, const std::string& note) {
  // values and marked must both hold rows times columns entries, since they are read without a
  // check.
  const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(columns.size());
  // The longer side decides the size of the square cells: 40 rows and 10 columns give 560 / 40 =
  // 14.
  const double cell = std::min(28.0, std::max(11.0, 560.0 / std::max(std::max(nr, nc), 1)));
  const double font = std::min(12.0, cell * 0.8);
  const double left = LongestLabel(rows, font) + 8;
  // The column names stand upright, so their length sets the top margin, apart from the row names
  // that set the left one.
  const double top = 30 + LongestLabel(columns, font) + 8;
  const double width = std::max(left + nc * cell + 20, left + 300);
  const double height = top + nr * cell + 82;
  Markup svg;
  StartSvg(svg, width, height, title);
  for (int i = 0; i < nr; ++i)
    svg.Element("text", rows[static_cast<std::size_t>(i)],
                {{"x", Num(left - 4)},
                 {"y", Num(top + (i + 0.72) * cell)},
                 {"font-size", Num(font, 1)},
                 {"text-anchor", "end"}});
  for (int j = 0; j < nc; ++j) {
    const double cx = left + (j + 0.7) * cell;
    svg.Element("text", columns[static_cast<std::size_t>(j)],
                {{"x", Num(cx)},
                 {"y", Num(top - 4)},
                 {"font-size", Num(font, 1)},
                 {"transform", "rotate(-90 " + Num(cx) + " " + Num(top - 4) + ")"}});
  }
  for (int i = 0; i < nr; ++i)
    for (int j = 0; j < nc; ++j) {
      const std::size_t k = static_cast<std::size_t>(i) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(j);
      const double v = values[k];
      // The limits come from the caller, so values may lie outside them and take an end colour in
      // Viridis. With equal limits the cells get the dark end.
      const double t = hi > lo ? (v - lo) / (hi - lo) : 0.0;
      const double x = left + j * cell, y = top + i * cell;
      // NaN is passed on explicitly because t is 0 for it when the limits are equal, and the cell
      // would look like a defined value.
      svg.Open("rect", {{"x", Num(x)},
                        {"y", Num(y)},
                        {"width", Num(cell)},
                        {"height", Num(cell)},
                        {"fill", Viridis(std::isnan(v) ? NAN : t)}});
      svg.Element("title", rows[static_cast<std::size_t>(i)] + " / " + columns[static_cast<std::size_t>(j)] + ": " +
                               ValueText(v));
      svg.Close();
      // Drawn after its rectangle, which would otherwise cover it. The ink turns black above 0.6,
      // where the colours are light.
      if (marked[k])
        svg.Element("text", "*",
                    {{"x", Num(x + cell / 2)},
                     {"y", Num(y + cell * 0.8)},
                     {"font-size", Num(font, 1)},
                     {"text-anchor", "middle"},
                     {"fill", t > 0.6 ? "#000000" : "#ffffff"}});
    }
  ColourKey(svg, left, top + nr * cell + 12, lo, hi);
  // Below the key's own line (ColourKey writes it 36 below the bar).
  svg.Element("text", note, {{"x", Num(left)}, {"y", Num(top + nr * cell + 64)}, {"font-size", "10"}});
  return svg.Finish();
}

}  // namespace report
}  // namespace qvl
