#include "linkage/ldtest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/loggamma.h"

namespace qvl {
namespace linkage {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// One unit of the fixed-point logarithms: 2^-32.
constexpr double kScale = 4294967296.0;

// ln k in fixed point for k = 0 ... n (entry 0 is 0, never used as a factor).
std::vector<std::int64_t> FixedLogs(long n) {
  std::vector<std::int64_t> logs(static_cast<std::size_t>(n) + 1, 0);
  for (long k = 2; k <= n; ++k)
    logs[static_cast<std::size_t>(k)] = std::llround(std::log(static_cast<double>(k)) * kScale);
  return logs;
}

// ln k! in fixed point for k = 0 ... n: the running sums of the fixed-point
// logarithms, so that a step of the chain changes S by exactly its terms.
std::vector<std::int64_t> FixedLogFactorials(const std::vector<std::int64_t>& logs) {
  std::vector<std::int64_t> lf(logs.size(), 0);
  for (std::size_t k = 1; k < logs.size(); ++k) lf[k] = lf[k - 1] + logs[k];
  return lf;
}

// A table is at most as probable as the observed one when its S is at
// least S(observed) - ln(1 + 1e-7).
const std::int64_t kTolerance = std::llround(std::log1p(1e-7) * kScale);

std::vector<int> RowSums(const Contingency& t) {
  std::vector<int> sums(static_cast<std::size_t>(t.rows), 0);
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j) sums[static_cast<std::size_t>(i)] += t.At(i, j);
  return sums;
}

std::vector<int> ColumnSums(const Contingency& t) {
  std::vector<int> sums(static_cast<std::size_t>(t.cols), 0);
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j) sums[static_cast<std::size_t>(j)] += t.At(i, j);
  return sums;
}

std::int64_t CellSum(const Contingency& t, const std::vector<std::int64_t>& lf) {
  std::int64_t s = 0;
  for (std::int32_t v : t.cells) s += lf[static_cast<std::size_t>(v)];
  return s;
}

// ln of the number of ways to spread `sum` over `parts` cells: C(sum + parts - 1, parts - 1).
double LogSpreads(int sum, int parts) {
  return qvl::LogGamma(sum + parts) - qvl::LogGamma(sum + 1.0) - qvl::LogGamma(static_cast<double>(parts));
}

// The enumeration of every table with the margins, column by column; the
// last column is what the rows have left.
class Enumerator {
 public:
  Enumerator(const Contingency& t, long budget) : rows_(t.rows), cols_(t.cols), budget_(budget) {
    rest_ = RowSums(t);
    columns_ = ColumnSums(t);
    const long n = t.Total();
    lf_ = FixedLogFactorials(FixedLogs(n));
    // The probabilities themselves from ln k! in double precision.
    for (long k = 0; k <= n; ++k) lnf_.push_back(qvl::LogGamma(static_cast<double>(k) + 1.0));
    margins_ = -lnf_[static_cast<std::size_t>(n)];
    for (int r : rest_) margins_ += lnf_[static_cast<std::size_t>(r)];
    for (int c : columns_) margins_ += lnf_[static_cast<std::size_t>(c)];
    threshold_ = CellSum(t, lf_) - kTolerance;
  }

  // False when the budget is exceeded.
  bool Run() {
    Column(0, 0, 0.0);
    return !over_;
  }
  double total() const { return total_; }
  double tail() const { return tail_; }
  long tables() const { return tables_; }

 private:
  // s: the cells so far as fixed-point S, ln: the same in double precision.
  void Column(int j, std::int64_t s, double ln) {
    if (over_) return;
    if (j == cols_ - 1) {
      for (int r : rest_) {
        s += lf_[static_cast<std::size_t>(r)];
        ln += lnf_[static_cast<std::size_t>(r)];
      }
      if (++tables_ > budget_) {
        over_ = true;
        return;
      }
      const double w = std::exp(margins_ - ln);
      total_ += w;
      if (s >= threshold_) tail_ += w;
      return;
    }
    Cell(j, 0, columns_[static_cast<std::size_t>(j)], s, ln);
  }

  void Cell(int j, int i, int left, std::int64_t s, double ln) {
    int& rest = rest_[static_cast<std::size_t>(i)];
    if (i == rows_ - 1) {
      rest -= left;
      Column(j + 1, s + lf_[static_cast<std::size_t>(left)], ln + lnf_[static_cast<std::size_t>(left)]);
      rest += left;
      return;
    }
    int below = 0;
    for (int k = i + 1; k < rows_; ++k) below += rest_[static_cast<std::size_t>(k)];
    const int low = std::max(0, left - below);
    const int high = std::min(rest, left);
    for (int v = low; v <= high && !over_; ++v) {
      rest -= v;
      Cell(j, i + 1, left - v, s + lf_[static_cast<std::size_t>(v)], ln + lnf_[static_cast<std::size_t>(v)]);
      rest += v;
    }
  }

  int rows_, cols_;
  long budget_;
  std::vector<int> rest_;
  std::vector<int> columns_;
  std::vector<std::int64_t> lf_;
  std::vector<double> lnf_;
  double margins_ = 0;  // ln(prod R_i! prod C_j! / N!)
  std::int64_t threshold_ = 0;
  double total_ = 0, tail_ = 0;
  long tables_ = 0;
  bool over_ = false;
};

}  // namespace

long Contingency::Total() const {
  long n = 0;
  for (std::int32_t v : cells) n += v;
  return n;
}

Contingency CrossTable(const GenotypeCodes& first, const GenotypeCodes& second) {
  const std::size_t individuals = std::min(first.code.size(), second.code.size());
  std::vector<std::int32_t> rowOf(static_cast<std::size_t>(first.classes), -1);
  std::vector<std::int32_t> colOf(static_cast<std::size_t>(second.classes), -1);
  for (std::size_t k = 0; k < individuals; ++k) {
    if (first.code[k] < 0 || second.code[k] < 0) continue;
    rowOf[static_cast<std::size_t>(first.code[k])] = 0;
    colOf[static_cast<std::size_t>(second.code[k])] = 0;
  }
  Contingency t;
  for (std::int32_t& r : rowOf)
    if (r == 0) r = t.rows++;
  for (std::int32_t& c : colOf)
    if (c == 0) c = t.cols++;
  t.cells.assign(static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.cols), 0);
  for (std::size_t k = 0; k < individuals; ++k) {
    if (first.code[k] < 0 || second.code[k] < 0) continue;
    const std::size_t i = static_cast<std::size_t>(rowOf[static_cast<std::size_t>(first.code[k])]);
    const std::size_t j = static_cast<std::size_t>(colOf[static_cast<std::size_t>(second.code[k])]);
    ++t.cells[i * static_cast<std::size_t>(t.cols) + j];
  }
  return t;
}

double LogTableCountBound(const Contingency& t) {
  const std::vector<int> rows = RowSums(t);
  const std::vector<int> cols = ColumnSums(t);
  double byColumns = 0, byRows = 0;
  for (int j = 0; j + 1 < t.cols; ++j) byColumns += LogSpreads(cols[static_cast<std::size_t>(j)], t.rows);
  for (int i = 0; i + 1 < t.rows; ++i) byRows += LogSpreads(rows[static_cast<std::size_t>(i)], t.cols);
  return std::min(byColumns, byRows);
}

bool ExactTest(const Contingency& t, long budget, TestResult& result) {
  Enumerator e(t, budget);
  if (!e.Run()) return false;
  result.method = Method::Exact;
  result.p = std::min(1.0, e.tail() / e.total());
  result.se = 0;
  result.tables = e.tables();
  return true;
}

void ChainTest(const Contingency& t, const ChainSettings& settings, StreamRandom& random, TestResult& result) {
  const int r = t.rows;
  const int c = t.cols;
  const std::uint32_t rowChoices = static_cast<std::uint32_t>(r);
  const std::uint32_t colChoices = static_cast<std::uint32_t>(c);
  std::vector<std::int32_t> n = t.cells;
  const std::vector<std::int64_t> logs = FixedLogs(t.Total() + 1);
  const std::int64_t threshold = CellSum(t, FixedLogFactorials(logs)) - kTolerance;
  std::int64_t s = threshold + kTolerance;
  bool atMost = true;  // the current table is at most as probable as the observed one
  long accepted = 0;
  // One switch: rows i1 != i2 and columns j1 != j2 drawn as ordered pairs
  // (the order gives the direction), n(i1,j1) and n(i2,j2) up by one,
  // n(i1,j2) and n(i2,j1) down by one, accepted with the ratio of the
  // probabilities, a b / ((x + 1)(y + 1)).
  auto step = [&]() {
    const std::uint32_t i1 = random.Below(rowChoices);
    std::uint32_t i2 = random.Below(rowChoices - 1);
    i2 += i2 >= i1 ? 1 : 0;
    const std::uint32_t j1 = random.Below(colChoices);
    std::uint32_t j2 = random.Below(colChoices - 1);
    j2 += j2 >= j1 ? 1 : 0;
    std::int32_t* row1 = n.data() + static_cast<std::size_t>(i1) * static_cast<std::size_t>(c);
    std::int32_t* row2 = n.data() + static_cast<std::size_t>(i2) * static_cast<std::size_t>(c);
    const std::int32_t a = row1[j2];
    const std::int32_t b = row2[j1];
    if (a == 0 || b == 0) return;
    const std::int32_t x = row1[j1] + 1;
    const std::int32_t y = row2[j2] + 1;
    const std::uint64_t up = static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b);
    const std::uint64_t down = static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(y);
    if (up < down && random.Uniform() * static_cast<double>(down) >= static_cast<double>(up)) return;
    row1[j2] = a - 1;
    row2[j1] = b - 1;
    row1[j1] = x;
    row2[j2] = y;
    s += logs[static_cast<std::size_t>(x)] + logs[static_cast<std::size_t>(y)] - logs[static_cast<std::size_t>(a)] -
         logs[static_cast<std::size_t>(b)];
    atMost = s >= threshold;
    ++accepted;
  };
  for (int k = 0; k < settings.dememorization; ++k) step();
  const int batches = std::max(1, settings.batches);
  const int iterations = std::max(1, settings.iterations);
  double sum = 0, squares = 0;
  for (int b = 0; b < batches; ++b) {
    long hits = 0;
    for (int k = 0; k < iterations; ++k) {
      step();
      hits += atMost ? 1 : 0;
    }
    const double share = static_cast<double>(hits) / iterations;
    sum += share;
    squares += share * share;
  }
  const double mean = sum / batches;
  result.method = Method::Chain;
  result.p = mean;
  result.se =
      batches > 1 ? std::sqrt(std::max(0.0, (squares - batches * mean * mean) / (batches - 1.0)) / batches) : kNaN;
  result.accepted = accepted;
}

TestResult GenotypicTest(const Contingency& t, const ChainSettings& settings, StreamRandom& random, long budget) {
  TestResult result;
  result.n = t.Total();
  result.rows = t.rows;
  result.cols = t.cols;
  result.p = kNaN;
  result.se = kNaN;
  if (result.n == 0) {
    result.reason = "no individual typed at both loci";
  } else if (result.n == 1) {
    result.reason = "one individual typed at both loci";
  } else if (t.rows < 2) {
    result.reason = "one genotype at the first locus";
  } else if (t.cols < 2) {
    result.reason = "one genotype at the second locus";
  }
  if (result.reason != nullptr) return result;
  // Within the budget for certain, or perhaps (a bound up to 100 times the
  // budget is tried, and the chain runs when the tables exceed it).
  const double bound = LogTableCountBound(t);
  const double budgetLog = std::log(static_cast<double>(budget));
  if (bound <= budgetLog + std::log(100.0) && ExactTest(t, budget, result)) return result;
  ChainTest(t, settings, random, result);
  return result;
}

}  // namespace linkage
}  // namespace qvl
