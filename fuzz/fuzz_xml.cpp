// Fuzzes the escaper and the SVG figures with arbitrary names, titles and
// values; the property is that every document parses as XML with libxml2.
// The input is split at line feeds: the first piece is the title, the
// others are population names (at most 12); the bytes of the whole input
// give the values of the matrices and bars.
#include <libxml/parser.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/figures.h"
#include "report/markup.h"
#include "report/nj.h"
#include "report/results.h"

namespace {

void Silent(void*, const char*, ...) {}

// Aborts, showing the document, when libxml2 cannot parse it.
void MustParse(const std::string& document, const char* what) {
  xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "fuzz.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (doc == nullptr) {
    std::fprintf(stderr, "%s is no well-formed XML:\n%s\n", what, document.c_str());
    std::abort();
  }
  xmlFreeDoc(doc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlInitParser();
  xmlSetGenericErrorFunc(nullptr, Silent);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  for (std::size_t pos = 0;;) {
    const std::size_t end = input.find('\n', pos);
    pieces.push_back(input.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos || pieces.size() > 12) break;
    pos = end + 1;
  }
  const std::string title = pieces[0];
  std::vector<std::string> names(pieces.begin() + 1, pieces.end());
  if (names.empty()) names.push_back(title);
  const int n = static_cast<int>(names.size());
  auto value = [&](std::size_t k) { return size == 0 ? 0.0 : data[k % size] / 255.0; };

  using namespace qvl::report;
  Markup text;
  text.Open("p", {{"title", title}}).Text(input).Element("b", title, {{"class", names.back()}});
  MustParse(text.Finish(), "the escaped text");

  PairMatrix matrix;
  matrix.size = n;
  matrix.values.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) matrix.At(i, j) = matrix.At(j, i) = value(static_cast<std::size_t>(i * n + j));
  if (size % 2 == 1) matrix.p = matrix.values;
  MustParse(HeatMapSvg(matrix, names, title), "the heat map");

  Series series{title, {}};
  for (int i = 0; i < n; ++i) series.values.push_back(i == 1 ? NAN : value(static_cast<std::size_t>(i)));
  MustParse(BarChartSvg(names, {series}, title, names[0]), "the bar chart");

  if (n >= 3) MustParse(TreeSvg(NeighbourJoining(matrix.values, n), names, title), "the tree");

  MatrixSummary summary;
  summary.statistic = title;
  summary.size = n;
  summary.defined = n;
  summary.minimum = 0.0;
  summary.maximum = 1.0;
  summary.mean = value(0);
  summary.histogram.assign(10, 1);
  MustParse(HistogramSvg(summary, title), "the histogram");
  return 0;
}
