// The results collector of one run: the analyses hand it the numbers they
// write into their result files, at the point where they write them; the
// report and the tidy table "results.tsv" are made from it at the end.
// Undefined values are stored as NaN (printed "NA").
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qvl {
namespace report {

constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
constexpr int kNone = -1;  // no population / no locus (printed "NA")
constexpr int kAll = -2;   // the pooled sample of all populations (printed "all")

// The keys that stand for populations (and loci) in the tidy table, the
// report and the trees, one per name and all different: a name as it is,
// but with "#k" appended to the k-th of a name that came before (k = 2,
// 3, ...), and "#1" to a name that would read as the pooled sample "all"
// or as R's missing value "NA"; k grows further where the key would be the
// name of another one.
std::vector<std::string> UniqueKeys(const std::vector<std::string>& names);

// One row of the tidy table. The analysis and statistic names are literals
// with static storage; populations and loci are indices into the run's lists.
struct Row {
  const char* analysis;
  const char* statistic;
  int population;   // 0-based, or kNone
  int population2;  // 0-based, or kNone
  int locus;        // 0-based, or kNone
  double value;
  double p;
  long n;  // sample size, or -1
};

// A square matrix of one statistic between populations (0-based row-major).
struct PairMatrix {
  std::string analysis;
  std::string statistic;
  std::string file;  // the result file that holds it, relative to the result folder
  std::string note;  // shown with the figures
  int size = 0;
  std::vector<double> values;
  // Permutation p-values: raw above the diagonal, corrected below (empty
  // when there are none).
  std::vector<double> p;
  double& At(int i, int j) {
    return values[static_cast<std::size_t>(i) * static_cast<std::size_t>(size) + static_cast<std::size_t>(j)];
  }
  double At(int i, int j) const {
    return values[static_cast<std::size_t>(i) * static_cast<std::size_t>(size) + static_cast<std::size_t>(j)];
  }
};

// A summary of a matrix too large to draw cell by cell.
struct MatrixSummary {
  std::string analysis;
  std::string statistic;
  std::string file;
  std::string note;  // shown with the figure
  int size = 0;
  long defined = 0;
  double minimum = kNA, maximum = kNA, mean = kNA;
  std::vector<long> histogram;  // counts in equal bins from minimum to maximum
};

// The summary of the entries (i, j), i < j, of a square matrix: entries
// equal to `undefined` are left out; the histogram has `bins` equal bins
// from the smallest to the largest entry (all in the first when they are equal).
template <typename Entry>
MatrixSummary SummarisePairs(const std::string& analysis, const std::string& statistic, const std::string& file,
                             int size, double undefined, Entry entry, int bins = 20) {
  MatrixSummary s;
  s.analysis = analysis;
  s.statistic = statistic;
  s.file = file;
  s.size = size;
  double sum = 0;
  for (int i = 0; i < size; ++i)
    for (int j = i + 1; j < size; ++j) {
      const double v = entry(i, j);
      if (v == undefined || !std::isfinite(v)) continue;
      if (s.defined == 0 || v < s.minimum) s.minimum = v;
      if (s.defined == 0 || v > s.maximum) s.maximum = v;
      sum += v;
      ++s.defined;
    }
  if (s.defined == 0) return s;
  s.mean = sum / static_cast<double>(s.defined);
  s.histogram.assign(static_cast<std::size_t>(bins), 0);
  const double width = (s.maximum - s.minimum) / bins;
  for (int i = 0; i < size; ++i)
    for (int j = i + 1; j < size; ++j) {
      const double v = entry(i, j);
      if (v == undefined || !std::isfinite(v)) continue;
      const int k = width > 0 ? static_cast<int>((v - s.minimum) / width) : 0;
      ++s.histogram[static_cast<std::size_t>(k < bins ? k : bins - 1)];
    }
  return s;
}

struct PopulationInfo {
  std::string name;
  int individuals = 0;
};

struct LocusInfo {
  std::string name;
  int alleles = 0;   // in the pooled sample
  long copies = 0;   // allele copies of the data set at this locus
  long missing = 0;  // of them without an allele size
};

// A statistic whose negative values mean "not computable".
inline double Statistic(long double value) { return value < 0 ? kNA : static_cast<double>(value); }

class Results {
 public:
  // One row of the tidy table.
  void Add(const char* analysis, const char* statistic, int population, int population2, int locus, double value,
           double p = kNA, long n = -1) {
    rows_.push_back(Row{analysis, statistic, population, population2, locus, value, p, n});
  }
  // A matrix of every population pair: also one tidy row per pair i < j.
  // `undefined` marks entries to be stored as NaN.
  template <typename Entry>
  PairMatrix& AddPairs(const char* analysis, const char* statistic, const std::string& file, int size, double undefined,
                       Entry entry) {
    PairMatrix m;
    m.analysis = analysis;
    m.statistic = statistic;
    m.file = file;
    m.size = size;
    m.values.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), kNA);
    for (int i = 0; i < size; ++i)
      for (int j = 0; j < size; ++j) {
        const double v = entry(i, j);
        m.At(i, j) = v == undefined ? kNA : v;
      }
    for (int i = 0; i < size; ++i)
      for (int j = i + 1; j < size; ++j) Add(analysis, statistic, i, j, kNone, m.At(i, j));
    matrices_.push_back(std::move(m));
    return matrices_.back();
  }
  // The matrix of the given statistic, or null.
  PairMatrix* FindPairs(const std::string& analysis, const std::string& statistic);
  const PairMatrix* FindPairs(const std::string& analysis, const std::string& statistic) const;
  // Sets the p-value of the tidy rows of `statistic` (pairs i < j) from the
  // raw triangle of a p-value matrix, and adds rows of the corrected values.
  void AddPairPValues(const char* analysis, const char* statistic, const char* corrected, PairMatrix& matrix);

  // A name with the lifetime of the collector, for rows of names made at run time.
  const char* Intern(const std::string& name) {
    names_.push_back(name);
    return names_.back().c_str();
  }

  // A summarised matrix: also tidy rows of its minimum, mean and maximum,
  // with the number of defined pairs as n.
  void AddSummary(MatrixSummary summary);

  std::vector<PopulationInfo> populations;
  std::vector<LocusInfo> loci;
  std::string dataFile;
  std::vector<std::string> warnings;
  std::vector<std::string> ran;  // one line per analysis that ran, in order
  int permutations = 0;

  const std::deque<Row>& rows() const { return rows_; }
  const std::vector<PairMatrix>& matrices() const { return matrices_; }
  const std::vector<MatrixSummary>& summaries() const { return summaries_; }

  // The tidy table: a header line and one line per row, tab-separated,
  // every line ending in a line feed. Cells that hold a tab, a line feed or
  // a quote are quoted with doubled inner quotes. Handed to `sink` in
  // pieces, in order, so that a large table is never held whole.
  void TidyTable(const std::function<void(const char*, std::size_t)>& sink) const;

 private:
  // A deque: rows are only appended, and it grows without moving them.
  std::deque<Row> rows_;
  std::vector<PairMatrix> matrices_;  // std::vector: references stay until the next AddPairs
  std::vector<MatrixSummary> summaries_;
  std::deque<std::string> names_;
};

// A value as the tidy table writes it: "NA" for NaN, else the shortest
// decimal text that reads back as the same double.
std::string ValueText(double value);

}  // namespace report
}  // namespace qvl
