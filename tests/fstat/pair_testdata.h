// Test helpers of the pairwise F-statistics: builds an AnalyseDataObj from a
// genotype data file with two header lines through the data-set interface
// (independent of the file reader) and fills its population counters.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"

namespace pairtest {

// The command line's default F-statistics word: observed heterozygosity,
// genotypes resampled with the loci linked, permutations with confidence
// intervals, global F-statistics and F-beta, no pairwise tables.
constexpr std::uint32_t kDefaultFst = FF_H_OBS | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED | FF_PERMUTATION | FF_CI_TEST |
                                      FF_GLOBAL | FF_NO_PAIRWISE | FF_BETA;

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  for (char ch : line) {
    if (ch == '\t') {
      out.push_back(cell);
      cell.clear();
    } else if (ch != '\r') {
      cell += ch;
    }
  }
  out.push_back(cell);
  return out;
}

// An allele field: a leading decimal number, or -1 (empty, "?", text).
inline int AlleleOf(const std::string& field) {
  if (field.empty()) return -1;
  char* end = nullptr;
  long v = std::strtol(field.c_str(), &end, 10);
  if (end == field.c_str()) return -1;
  return static_cast<int>(v);
}

// Loads the file (format line, name line, data lines) into `obj` and counts
// the alleles of every population and of all populations pooled.
inline void LoadDat(const std::string& path, AnalyseDataObj& obj) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  const int cf = lines.at(0)[0] - '0';
  const std::vector<std::string> first = SplitTabs(lines[0]);
  const int nLoci = (static_cast<int>(first.size()) - 3) / cf;
  const std::vector<std::string> names = SplitTabs(lines[1]);
  std::vector<std::string> popOrder;
  std::vector<int> popRows;
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    rows.push_back(SplitTabs(lines[i]));
    const std::string& pop = rows.back()[0];
    if (popOrder.empty() || popOrder.back() != pop) {
      popOrder.push_back(pop);
      popRows.push_back(0);
    }
    ++popRows.back();
  }
  obj.DataSet = std::make_unique<Datensatz>();
  Datensatz& d = *obj.DataSet;
  d.init(nLoci);
  for (int l = 0; l < nLoci; ++l) {
    d.SetLociName(l + 1, names.at(static_cast<std::size_t>(3 + l * cf)).c_str());
    if (cf == 2) d.SetLociName2(l + 1, names.at(static_cast<std::size_t>(3 + l * cf + 1)).c_str());
  }
  int maxRows = 0;
  for (std::size_t p = 0; p < popOrder.size(); ++p) {
    d.AddPopulation(popOrder[p].c_str(), popRows[p] * cf + 2);
    if (popRows[p] > maxRows) maxRows = popRows[p];
  }
  int pop = 0;
  std::string current;
  for (const std::vector<std::string>& cells : rows) {
    if (pop == 0 || cells[0] != current) {
      ++pop;
      current = cells[0];
    }
    const int haploid = (!cells[1].empty() && cells[1][0] == 'h') ? 1 : 0;
    const int group = cells.size() > 2 ? std::atoi(cells[2].c_str()) : 0;
    const int info = group * 2 + haploid;
    for (int l = 0; l < nLoci; ++l) {
      auto field = [&](int k) {
        const std::size_t at = static_cast<std::size_t>(3 + l * cf + k);
        return at < cells.size() ? AlleleOf(cells[at]) : -1;
      };
      if (cf == 2)
        d.AddTier(l + 1, pop, field(0), field(1), info);
      else
        d.AddTier(l + 1, pop, field(0), info);
    }
  }
  obj.LociCount = nLoci;
  obj.PopulationCount = static_cast<int>(popOrder.size());
  obj.ColumnFormat = static_cast<std::int8_t>(cf);
  obj.MaxChromosomes = cf * maxRows;
  obj.PopCounts.clear();
  obj.PopCounts.push_back(d.AllelCountLT(nullptr, nullptr));
  for (int p = 1; p <= obj.PopulationCount; ++p) obj.PopCounts.push_back(d.AllelCountPop(nullptr, nullptr, p));
}

inline std::string FixturePath(const std::string& name) { return std::string(QVL_TEST_DATA) + "/fstat/a/" + name; }
inline std::string ExampleData(const std::string& name) { return std::string(QVL_EXAMPLE_DATA) + "/" + name; }

// The three result matrices of the observed pairwise run.
struct PairMatrices {
  CMatrix m[3];
  CMatrix perLocus;
};

inline void RunPairs(AnalyseDataObj& obj, PairMatrices& out) {
  const int p = obj.PopulationCount;
  for (CMatrix& x : out.m) x.Create(p, p);
  const int pairs = p * (p - 1) / 2;
  out.perLocus.Create(obj.LociCount, pairs > 0 ? pairs : obj.LociCount);
  FST_PAIR_WC84(obj, qvl::Folder(), out.m, obj.PopCounts, out.perLocus);
}

}  // namespace pairtest
