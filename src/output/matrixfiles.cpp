// Matrix, NEXUS and per-locus table writers of the distance runs.
#include "output/matrixfiles.h"

#include <cmath>
#include <cstdint>

#include "model/lociclass.h"
#include "output/textcells.h"

namespace qvl {
namespace dist {

namespace {

// Appends v formatted as "%8.5f", exactly as the C library does. a * 10^5
// is exact to well below 1e-4 for |v| < 1e5, so rounding is decided
// correctly except near a tie, which goes to the library (round-half-even on
// the exact binary value).
void AppendFixed85(std::string& out, double v) {
  constexpr int width = 8;
  constexpr int decimals = 5;
  const double a = std::fabs(v);
  const double scale = 1e5;
  if (std::isfinite(v) && a < 1e5) {
    const double x = a * scale;
    const double whole = std::floor(x);
    const double frac = x - whole;
    if (std::fabs(frac - 0.5) > 1e-4) {
      const std::uint64_t n = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
      const std::uint32_t unit = 100000;
      char digits[32];
      int len = 0;
      // Both parts fit 32 bits (|v| < 1e5).
      std::uint32_t fracPart = static_cast<std::uint32_t>(n % unit);
      std::uint32_t intPart = static_cast<std::uint32_t>(n / unit);
      for (int k = 0; k < decimals; ++k) {
        digits[len++] = static_cast<char>('0' + fracPart % 10);
        fracPart /= 10;
      }
      digits[len++] = '.';
      do {
        digits[len++] = static_cast<char>('0' + intPart % 10);
        intPart /= 10;
      } while (intPart != 0);
      if (std::signbit(v)) digits[len++] = '-';
      char text[48];
      int at = 0;
      for (int pad = len; pad < width; ++pad) text[at++] = ' ';
      while (len > 0) text[at++] = digits[--len];
      out.append(text, static_cast<std::size_t>(at));
      return;
    }
  }
  char buf[512];
  std::snprintf(buf, sizeof buf, "%8.5f", v);
  out += buf;
}

}  // namespace

void AppendMatrixValue(std::string& out, double v) {
  out.push_back(' ');
  AppendFixed85(out, v);
}

void AppendLocusValue(std::string& out, double v) {
  out.push_back('\t');
  qvl::AppendFixed(out, v);
}

std::string PopLabel(const std::string& name) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%10.10s", name.c_str());
  return buf;
}

std::string IndLabel(const std::string& popName, int number) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%5.5s%3.3d", popName.c_str(), number);
  return buf;
}

std::vector<std::string> PopLabels(const Datensatz& data) {
  std::vector<std::string> labels;
  const int pops = data.GetPopAnzahl();
  for (int p = 1; p <= pops; ++p) labels.push_back(PopLabel(data.GetPopName(p)));
  return labels;
}

std::vector<std::string> IndLabels(const Datensatz& data) {
  std::vector<std::string> labels;
  const int pops = data.GetPopAnzahl();
  for (int p = 1; p <= pops; ++p) {
    const std::string name = data.GetPopName(p);
    const int individuals = data.GetAnzDatenChromosome(p) / 2;
    for (int i = 0; i < individuals; ++i) labels.push_back(IndLabel(name, i + 1));
  }
  return labels;
}

int StartNexus(std::FILE* file, int ntax) {
  if (file == nullptr) return 0;
  std::fprintf(file, "#NEXUS\n[!user defined distances]\nBegin distances;\nDimensions ntax=%d;\n", ntax);
  std::fputs("format triangle = both;\nmatrix\n", file);
  return 1;
}

void EndNexus(std::FILE* file, int row, int rows) {
  if (row >= rows - 1) {
    std::fputs(";\nend;\n[! nj with user defined distances]\nBegin paup;\ndset distance=user;\nnj;\nend;\n", file);
  }
  std::fputs("\n", file);
}

void WriteMatrixBlock(std::FILE* file, const std::vector<std::string>& labels, bool nexus,
                      const std::function<double(int, int)>& entry) {
  const int n = static_cast<int>(labels.size());
  if (!nexus) std::fprintf(file, "%d\n", n);
  // Entries are fetched for blocks of rows with the column outermost: the
  // entry of (r, c) is read from the cell (min, max), so both triangles then
  // walk the pair tables along short runs of neighbouring cells.
  constexpr int kBlock = 32;
  std::vector<double> block(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(n));
  std::string line;
  for (int first = 0; first < n; first += kBlock) {
    const int rows = first + kBlock < n ? kBlock : n - first;
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < rows; ++k)
        block[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] =
            entry(first + k, c);
    for (int k = 0; k < rows; ++k) {
      const int r = first + k;
      line = labels[static_cast<std::size_t>(r)];
      const double* values = block.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
      for (int c = 0; c < n; ++c) AppendMatrixValue(line, values[c]);
      if (!nexus) line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), file);
      if (nexus) EndNexus(file, r, n);
    }
  }
  if (!nexus) std::fputs("\n", file);
}

void WritePairHeader(std::FILE* file, const Datensatz& data, int columnFormat) {
  const int pops = data.GetPopAnzahl();
  std::vector<std::string> names;
  for (int p = 1; p <= pops; ++p) names.push_back(data.GetPopName(p));
  for (int row = 0; row < 2; ++row) {
    if (columnFormat == 2) std::fputs("\t", file);
    for (int l = 1; l < pops; ++l)
      for (int m = l + 1; m <= pops; ++m)
        std::fprintf(file, "\t%s", names[static_cast<std::size_t>((row == 0 ? l : m) - 1)].c_str());
    std::fputs("\n", file);
  }
}

}  // namespace dist
}  // namespace qvl
