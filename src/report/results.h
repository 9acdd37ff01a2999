// The results collector of one run: the analyses hand it the numbers they
// write into their result files, at the point where they write them; the
// report and the tidy table "results.tsv" are made from it at the end.
// Undefined values are stored as NaN (printed "NA").
#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qvl {
namespace report {

class SplitTally;  // report/nj.h

constexpr double kNA = std::numeric_limits<double>::quiet_NaN();
constexpr int kNone = -1;  // no population / no locus (printed "NA")
// The pooled sample of all populations, or all loci together (printed "all"):
// a row over loci has the locus kAll, a per-locus row the locus's index.
constexpr int kAll = -2;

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
  long n;              // sample size, or -1
  int locus2 = kNone;  // the second locus of a pair of loci, or kNone
  double ciLow = kNA;  // an interval of the value (its level is the statistic's)
  double ciHigh = kNA;
  double pSe = kNA;  // the standard error of a Monte Carlo p-value (0 when exact)
  double q = kNA;    // the false-discovery q-value within the row's family of tests
  // A text for the locus column instead of a locus (an axis name such as
  // "PC1", made with Results::Intern), or null.
  const char* locusLabel = nullptr;
};

// A square matrix of one statistic between populations (0-based row-major).
struct PairMatrix {
  std::string analysis;
  std::string statistic;
  std::string file;  // the result file that holds it, relative to the result folder
  std::string note;  // shown with the figures
  // The statistic's full name for titles and captions ("" = the statistic).
  std::string title;
  int size = 0;
  std::vector<double> values;
  // Permutation p-values: raw above the diagonal, corrected below (empty
  // when there are none).
  std::vector<double> p;
  // The split tally of the bootstrap replicates of this matrix (null
  // without): the report labels the tree of `values` with its support and
  // writes the majority-rule consensus.
  std::shared_ptr<SplitTally> support;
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
  // The statistic's full name for titles and captions ("" = the statistic).
  std::string title;
  int size = 0;
  long defined = 0;
  double minimum = kNA, maximum = kNA, mean = kNA;
  std::vector<long> histogram;  // counts in equal bins from minimum to maximum
  // The first pair (i, j), i < j, with the smallest and with the largest
  // entry (-1 when no entry is defined), and the names of those samples
  // when the analysis gives them (shown in the report).
  int minimumPair[2] = {-1, -1};
  int maximumPair[2] = {-1, -1};
  std::string minimumNames[2];
  std::string maximumNames[2];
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
      if (s.defined == 0 || v < s.minimum) {
        s.minimum = v;
        s.minimumPair[0] = i;
        s.minimumPair[1] = j;
      }
      if (s.defined == 0 || v > s.maximum) {
        s.maximum = v;
        s.maximumPair[0] = i;
        s.maximumPair[1] = j;
      }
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

// A scatter of points in groups (the individuals of each population), with
// an optional fitted line y = intercept + slope x.
struct ScatterPlot {
  std::string analysis;
  std::string title;
  std::string file;  // the report's SVG file of the plot
  std::string note;  // the caption, naming the result file that holds the points
  std::string xLabel, yLabel;
  std::vector<double> x, y;
  std::vector<int> group;  // per point, an index into groupNames
  std::vector<std::string> groupNames;
  double slope = kNA, intercept = kNA;
};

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
  // One row of the tidy table; the returned row (valid for the collector's
  // lifetime) takes the further columns.
  Row& Add(const char* analysis, const char* statistic, int population, int population2, int locus, double value,
           double p = kNA, long n = -1) {
    rows_.push_back(Row{analysis, statistic, population, population2, locus, value, p, n});
    return rows_.back();
  }
  // A matrix of every population pair over loci: also one tidy row per pair
  // i < j, with the locus kAll.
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
      for (int j = i + 1; j < size; ++j) Add(analysis, statistic, i, j, kAll, m.At(i, j));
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

  // A summarised matrix over loci: also tidy rows of its minimum, mean and
  // maximum, with the number of defined pairs as n.
  void AddSummary(MatrixSummary summary);

  std::vector<PopulationInfo> populations;
  std::vector<LocusInfo> loci;
  std::string dataFile;
  std::vector<std::string> warnings;
  std::vector<std::string> ran;       // one line per analysis that ran, in order
  std::vector<ScatterPlot> scatters;  // the report's scatter plots, in order
  int permutations = 0;
  int fstCiReplicates = 0;  // bootstrap replicates of the Fst intervals (0: none)

  const std::deque<Row>& rows() const { return rows_; }
  std::deque<Row>& rows() { return rows_; }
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

// One family of tests: sets the q-value of every row from the rows' raw
// p-values (Benjamini-Hochberg); rows without a p-value get none and do not
// count in the family.
void AssignQValues(const std::vector<Row*>& family);

// The header line of the tidy table, line feed included.
extern const char* const kTidyHeader;

// A value as the tidy table writes it: "NA" for NaN, else the shortest
// decimal text that reads back as the same double.
std::string ValueText(double value);

}  // namespace report
}  // namespace qvl
