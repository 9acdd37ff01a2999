// Matrix, NEXUS and per-locus table writers of the distance runs.
#include "output/matrixfiles.h"

#include <cmath>
#include <cstdint>

#include "model/lociclass.h"
#include "numeric/workers.h"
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

std::string IndLabel(const std::string& popName, int number) { return IndividualLabel(popName, number); }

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

std::string NexusRowEnd(int row, int rows) {
  if (row >= rows - 1)
    return ";\nend;\n[! nj with user defined distances]\nBegin paup;\ndset distance=user;\nnj;\nend;\n\n";
  return "\n";
}

void EndNexus(std::FILE* file, int row, int rows) { std::fputs(NexusRowEnd(row, rows).c_str(), file); }

namespace {

// Rows of a matrix block formatted together: entries are fetched with the
// column outermost, as the entry of (r, c) is read from the cell (min, max),
// so both triangles walk the pair tables along short runs of neighbouring
// cells.
constexpr int kMatrixRows = 32;

// The text of rows first ... first + kMatrixRows - 1 (fewer at the end).
void FormatMatrixRows(std::string& out, std::vector<double>& block, int first, const std::vector<std::string>& labels,
                      bool nexus, const std::function<double(int, int)>& entry) {
  const int n = static_cast<int>(labels.size());
  const int rows = first + kMatrixRows < n ? kMatrixRows : n - first;
  block.resize(static_cast<std::size_t>(kMatrixRows) * static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < rows; ++k)
      block[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] =
          entry(first + k, c);
  out.clear();
  for (int k = 0; k < rows; ++k) {
    const int r = first + k;
    out += labels[static_cast<std::size_t>(r)];
    const double* values = block.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    for (int c = 0; c < n; ++c) AppendMatrixValue(out, values[c]);
    out += nexus ? NexusRowEnd(r, n) : "\n";
  }
}

}  // namespace

void WriteMatrixBlock(std::FILE* file, const std::vector<std::string>& labels, bool nexus,
                      const std::function<double(int, int)>& entry, qvl::WorkerPool* team) {
  const int n = static_cast<int>(labels.size());
  if (!nexus) std::fprintf(file, "%d\n", n);
  const int groups = (n + kMatrixRows - 1) / kMatrixRows;
  // A round formats a few groups of rows per thread, each into its own
  // text; while the threads format the next round, this one writes the
  // texts of the last, in row order.
  const int perRound = team != nullptr && team->threads() > 1 ? team->threads() : 1;
  std::vector<std::string> texts[2];
  std::vector<std::vector<double>> blocks[2];
  for (int b = 0; b < 2; ++b) {
    texts[b].resize(static_cast<std::size_t>(perRound));
    blocks[b].resize(static_cast<std::size_t>(perRound));
  }
  auto write = [&](int buffer, int count) {
    for (int k = 0; k < count; ++k) {
      const std::string& text = texts[buffer][static_cast<std::size_t>(k)];
      std::fwrite(text.data(), 1, text.size(), file);
    }
  };
  int buffer = 0;   // the one formatted into in this round
  int pending = 0;  // groups formatted into the other one and not yet written
  for (int start = 0; start < groups; start += perRound, buffer ^= 1) {
    const int count = start + perRound < groups ? perRound : groups - start;
    auto format = [&, start, buffer](int k, int) {
      FormatMatrixRows(texts[buffer][static_cast<std::size_t>(k)], blocks[buffer][static_cast<std::size_t>(k)],
                       (start + k) * kMatrixRows, labels, nexus, entry);
    };
    if (perRound > 1)
      team->Start(count, format);
    else
      format(0, 0);
    write(buffer ^ 1, pending);
    if (perRound > 1) team->Finish();
    pending = count;
  }
  write(buffer ^ 1, pending);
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
