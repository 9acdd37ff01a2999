#include "report/results.h"

#include <charconv>
#include <cstdio>

namespace qvl {
namespace report {

namespace {

void AppendCell(std::string& out, const std::string& text) {
  if (text.find_first_of("\t\n\r\"") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendName(std::string& out, const std::vector<std::string>& names, int index) {
  if (index == kAll)
    out += "all";
  else if (index < 0 || static_cast<std::size_t>(index) >= names.size())
    out += "NA";
  else
    AppendCell(out, names[static_cast<std::size_t>(index)]);
}

}  // namespace

std::string ValueText(double value) {
  if (std::isnan(value)) return "NA";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  // The shortest text that reads back as the same double (locale-free).
  char buf[64];
  const std::to_chars_result end = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, end.ptr);
}

PairMatrix* Results::FindPairs(const std::string& analysis, const std::string& statistic) {
  for (PairMatrix& m : matrices_)
    if (m.analysis == analysis && m.statistic == statistic) return &m;
  return nullptr;
}

const PairMatrix* Results::FindPairs(const std::string& analysis, const std::string& statistic) const {
  for (const PairMatrix& m : matrices_)
    if (m.analysis == analysis && m.statistic == statistic) return &m;
  return nullptr;
}

void Results::AddPairPValues(const char* analysis, const char* statistic, const char* corrected, PairMatrix& matrix) {
  for (Row& row : rows_) {
    if (row.locus != kNone || row.population2 == kNone) continue;
    if (std::string(row.analysis) != analysis || std::string(row.statistic) != statistic) continue;
    if (std::isnan(row.value)) continue;
    row.p = matrix.p[static_cast<std::size_t>(row.population) * static_cast<std::size_t>(matrix.size) +
                     static_cast<std::size_t>(row.population2)];
  }
  for (int i = 0; i < matrix.size; ++i)
    for (int j = i + 1; j < matrix.size; ++j) {
      const bool defined = !std::isnan(matrix.At(i, j));
      Add(analysis, corrected, i, j, kNone,
          defined ? matrix.p[static_cast<std::size_t>(j) * static_cast<std::size_t>(matrix.size) +
                             static_cast<std::size_t>(i)]
                  : kNA);
    }
}

std::string Results::TidyTable() const {
  std::vector<std::string> popNames;
  for (const PopulationInfo& p : populations) popNames.push_back(p.name);
  std::vector<std::string> locusNames;
  for (const LocusInfo& l : loci) locusNames.push_back(l.name);
  std::string out = "analysis\tstatistic\tpopulation\tpopulation2\tlocus\tvalue\tp_value\tn\n";
  out.reserve(out.size() + rows_.size() * 64);
  char number[32];
  for (const Row& row : rows_) {
    AppendCell(out, row.analysis);
    out += '\t';
    AppendCell(out, row.statistic);
    out += '\t';
    AppendName(out, popNames, row.population);
    out += '\t';
    AppendName(out, popNames, row.population2);
    out += '\t';
    AppendName(out, locusNames, row.locus);
    out += '\t';
    out += ValueText(row.value);
    out += '\t';
    out += ValueText(row.p);
    out += '\t';
    if (row.n < 0) {
      out += "NA";
    } else {
      std::snprintf(number, sizeof number, "%ld", row.n);
      out += number;
    }
    out += '\n';
  }
  return out;
}

}  // namespace report
}  // namespace qvl
