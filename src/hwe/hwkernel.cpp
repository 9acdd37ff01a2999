/*
 * Computes the Hardy-Weinberg tests, Fis and null-allele frequencies of one population at one
 * locus. TestCell sorts the individuals into typed and left out, numbers the alleles, builds a
 * table and asks Enumerate for exact p-values; when that declines, RunChain estimates them with a
 * Chain started at the same table. Both ways judge tables by the limits that LimitsOf derives from
 * the observed log weight and score. Log weights leave out the constant shared by tables with the
 * same allele counts, so they compare only within one set of allele counts. Values that cannot be
 * given are NaN.
 */
#include "hwe/hwkernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "model/lociclass.h"
#include "stats/fispop.h"

namespace qvl {
namespace hwe {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Random paths of the estimate of the number of tables, and how far above
// the budget the estimate must lie for the enumeration not to start.
constexpr int kCountProbes = 1000;
const double kLn2 = std::log(2.0);
// A factor on the budget: at 1.0 the enumeration is given up as soon as the estimate exceeds the
// budget itself.
constexpr double kHopeless = 1.0;

// ln i! for i = 0 ... n.
std::vector<double> LogFactorials(int n) {
  // Entries 0 and 1 stay 0, since 0! = 1! = 1; the rest build on the entry before, so f[4] = ln 2
  // + ln 3 + ln 4 = ln 24.
  std::vector<double> f(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 2; i <= n; ++i) f[static_cast<std::size_t>(i)] = f[static_cast<std::size_t>(i) - 1] + std::log(i);
  return f;
}

// ln (P / C), C = n! prod m_i! / (2n)!: H ln 2 - sum ln n_ij!.
double LogWeight(const GenotypeTable& t, const std::vector<double>& lnf) {
  double w = 0;
  // Only the lower triangle is read, because a heterozygote count is held twice. Two AB
  // individuals give 2 ln 2 - ln 2! = ln 2, one AA and one BB give 0.
  for (int i = 0; i < t.alleles; ++i)
    for (int j = 0; j <= i; ++j) {
      const int n = t.At(i, j);
      w -= lnf[static_cast<std::size_t>(n)];
      if (i != j) w += n * std::log(2.0);
    }
  return w;
}

// The part of ln P that depends only on the individuals and the allele copies. The lookup at 2n is
// why lnf must reach at least that far.
double LogConstant(const GenotypeTable& t, const std::vector<double>& lnf) {
  const int n = t.Individuals();
  double c = lnf[static_cast<std::size_t>(n)] - lnf[2 * static_cast<std::size_t>(n)];
  for (int m : t.Copies()) c += lnf[static_cast<std::size_t>(m)];
  return c;
}

// The limits of the extreme tables and scores around an observed table.
struct Limits {
  double logW;  // ln weight at most this is extreme
  double scoreLow, scoreHigh;
};
Limits LimitsOf(double logW, double score) {
  // Relative to the score, but never below a scale that the rounding of a
  // score of 0 summed over many steps could reach.
  const double slack = kScoreTolerance * std::max(std::fabs(score), 1e-3);
  // The bound on the log weight is raised by ln(1 + 1e-7), so that tables as probable as the
  // observed one pass in spite of rounding. The slack of a score of 1 is 1e-9, that of a score of
  // 0 is 1e-9 * 1e-3 = 1e-12.
  return Limits{logW + std::log1p(kProbabilityTolerance), score - slack, score + slack};
}

// Depth-first walk over the tables: row i of the genotype matrix takes its
// heterozygotes with the later alleles that still have copies, then its
// homozygotes from the copies left (an even number: the last heterozygote
// count takes the parity).
class Enumerator {
 public:
  Enumerator(const GenotypeTable& t, long budget)
      : k_(t.alleles), budget_(budget), lnf_(LogFactorials(2 * t.Individuals() + 2)), left_(t.Copies()) {
    // The alleles in ascending order of their copies: the two most common
    // come last, where the innermost loop runs over their heterozygotes.
    std::sort(left_.begin(), left_.end());
    // Sorting drops the table's own allele order, which neither the weight nor the score depends
    // on. Each allele needs at least one copy here; TestCell sees to that by numbering only
    // alleles it has met.
    for (int m : left_) inverse_.push_back(1.0 / m);
    // One column list per row, sized once: Cell holds a reference to the list of its row while
    // deeper rows fill theirs, so the outer vector must not grow during the walk.
    columns_.resize(static_cast<std::size_t>(k_));
    const double obsW = LogWeight(t, lnf_);
    limits_ = LimitsOf(obsW, Score(t));
    shift_ = obsW;  // weights relative to the observed one keep exp() in range
  }
  // Knuth's (1975) estimate of the number of leaves: the mean over random
  // paths from the root of the product of the choices along the path.
  double EstimateTables(int probes) {
    // Built from constants, so the estimate leaves the caller's random stream alone.
    StreamRandom random(0, "hwe table count");
    double sum = 0;
    std::vector<int> left;
    for (int probe = 0; probe < probes; ++probe) {
      left = left_;
      double product = 1;
      // The last allele offers no choice: an even number of its copies is left, and they all pair
      // into homozygotes.
      for (int i = 0; i + 1 < k_; ++i) {
        int rowLeft = left[static_cast<std::size_t>(i)];
        int lastColumn = -1;
        for (int j = i + 1; j < k_; ++j)
          if (left[static_cast<std::size_t>(j)] > 0) lastColumn = j;
        for (int j = i + 1; j <= lastColumn && rowLeft > 0; ++j) {
          int& lj = left[static_cast<std::size_t>(j)];
          if (lj == 0) continue;
          const int most = std::min(rowLeft, lj);
          // The last column takes the parity of the row: every second value.
          const int odd = rowLeft % 2;
          // With 5 copies left in the row and 4 in the last column, most = 4 and odd = 1 give (4 -
          // 1) / 2 + 1 = 2 options, v = 1 or 3. Either leaves an even number for the homozygotes.
          const int options = j == lastColumn ? (most - odd) / 2 + 1 : most + 1;
          int v = static_cast<int>(random.Below(static_cast<std::uint32_t>(options)));
          if (j == lastColumn) v = 2 * v + odd;
          product *= options;
          lj -= v;
          rowLeft -= v;
        }
      }
      sum += product;
    }
    return sum / probes;
  }

  // Good for one run per object, as the sums are not reset. Dividing by total_ turns relative
  // weights into probabilities, so the constant C and shift_ cancel. When the budget is passed,
  // `out` keeps its old values.
  bool Run(TestValues& out, long& tables) {
    Row(0, 0.0, 0.0);
    tables = tables_;
    if (tables_ > budget_) return false;
    out.p = extreme_ / total_;
    out.deficit = deficit_ / total_;
    out.excess = excess_ / total_;
    out.tie = tie_ / total_;
    out.pSe = out.deficitSe = out.excessSe = 0;
    return true;
  }

 private:
  // Fills the rows from allele i on; w and t are the log weight and the score collected so far.
  // Only a table with a single allele ends in Leaf; with two or more the walk ends in LastTwo,
  // which settles two rows at once.
  void Row(int i, double w, double t) {
    if (tables_ > budget_) return;
    if (i == k_ - 1) {
      Leaf(w - lnf_[static_cast<std::size_t>(left_[static_cast<std::size_t>(i)] / 2)],
           t + (left_[static_cast<std::size_t>(i)] / 2) * inverse_[static_cast<std::size_t>(i)]);
      return;
    }
    if (i == k_ - 2) {
      LastTwo(w, t);
      return;
    }
    std::vector<int>& cols = columns_[static_cast<std::size_t>(i)];
    cols.clear();
    for (int j = i + 1; j < k_; ++j)
      if (left_[static_cast<std::size_t>(j)] > 0) cols.push_back(j);
    Cell(i, 0, left_[static_cast<std::size_t>(i)], w, t);
  }
  // Tries each heterozygote count with the allele at cols[pos] and recurses to the next column;
  // past the last one the rest of the row pairs into homozygotes. left_ is shared by the whole
  // recursion, so what a call takes from a column it must give back before the next count.
  void Cell(int i, std::size_t pos, int rowLeft, double w, double t) {
    const std::vector<int>& cols = columns_[static_cast<std::size_t>(i)];
    if (pos == cols.size()) {
      const int hom = rowLeft / 2;
      Row(i + 1, w - lnf_[static_cast<std::size_t>(hom)], t + hom * inverse_[static_cast<std::size_t>(i)]);
      return;
    }
    const int j = cols[pos];
    int& lj = left_[static_cast<std::size_t>(j)];
    const int most = std::min(rowLeft, lj);
    const bool last = pos + 1 == cols.size();
    for (int v = most; v >= 0; --v) {
      // An odd rest could not pair into homozygotes: with 3 copies left in the row and enough in
      // the last column, only v = 3 and v = 1 go on.
      if (last && (rowLeft - v) % 2 != 0) continue;
      // Tested before lj is reduced, so an early stop leaves left_ balanced.
      if (tables_ > budget_) return;
      lj -= v;
      Cell(i, pos + 1, rowLeft - v, w + v * std::log(2.0) - lnf_[static_cast<std::size_t>(v)], t);
      lj += v;
    }
  }
  // The last two alleles: only their heterozygote count v is free (of the
  // parity of the copies left); the homozygotes follow. The probabilities
  // of successive v follow from each other by a ratio of whole numbers.
  void LastTwo(double w, double t) {
    const int a = left_[static_cast<std::size_t>(k_ - 2)], b = left_[static_cast<std::size_t>(k_ - 1)];
    const double ia = inverse_[static_cast<std::size_t>(k_ - 2)], ib = inverse_[static_cast<std::size_t>(k_ - 1)];
    const int most = std::min(a, b);
    double p = 0;
    // a and b have the same parity, because the earlier rows took copies in pairs from the even
    // total 2n. Starting at a % 2 in steps of 2 therefore keeps both homozygote counts whole.
    for (int v = a % 2; v <= most; v += 2) {
      const int homA = (a - v) / 2, homB = (b - v) / 2;
      const double wv = w + v * kLn2 - lnf_[static_cast<std::size_t>(v)] - lnf_[static_cast<std::size_t>(homA)] -
                        lnf_[static_cast<std::size_t>(homB)];
      // With a = 3 and b = 5, v = 1 leaves 1 and 2 homozygotes and v = 3 leaves 0 and 1, so the
      // ratio is 4 * 1 * 2 / (2 * 3) = 4/3. The first v (0 or 1) must go through exp(), as (v - 1)
      // * v would be a division by 0.
      p = v == a % 2 ? std::exp(wv - shift_) : p * 4.0 * (homA + 1.0) * (homB + 1.0) / ((v - 1.0) * v);
      Count(wv, t + homA * ia + homB * ib, p);
    }
  }
  void Leaf(double w, double t) { Count(w, t, std::exp(w - shift_)); }
  // A score within the tolerance goes to both directions, so deficit and excess add up to 1 plus
  // the tie probability. `low` says that the score reaches the lower limit, not that it is small.
  void Count(double w, double t, double p) {
    ++tables_;
    total_ += p;
    if (w <= limits_.logW) extreme_ += p;
    const bool low = t >= limits_.scoreLow;
    const bool high = t <= limits_.scoreHigh;
    if (low) deficit_ += p;
    if (high) excess_ += p;
    if (low && high) tie_ += p;
  }

  int k_;
  long budget_;
  std::vector<double> lnf_;
  std::vector<int> left_;
  std::vector<double> inverse_;
  std::vector<std::vector<int>> columns_;
  Limits limits_{};
  double shift_ = 0;
  long tables_ = 0;
  double total_ = 0, extreme_ = 0, deficit_ = 0, excess_ = 0, tie_ = 0;
};

// Two different indices below k (k >= 2) from 64 random bits, each by
// Lemire's multiply-and-shift on 32 of them; false (draw again) in the rare
// case that would be biased.
inline bool DrawPair(std::uint64_t bits, std::uint32_t k, int& a, int& b) {
  const std::uint64_t x = (bits >> 32) * k;
  const std::uint64_t y = (bits & 0xffffffffu) * (k - 1);
  // This is 2^32 mod k, the number of lower halves to refuse. For k = 3 it is 1, so only a lower
  // half of 0 is drawn again.
  const std::uint32_t kThreshold = static_cast<std::uint32_t>(-k) % k;
  const std::uint32_t kThreshold1 = static_cast<std::uint32_t>(-(k - 1)) % (k - 1);
  if (static_cast<std::uint32_t>(x) < kThreshold || static_cast<std::uint32_t>(y) < kThreshold1) return false;
  a = static_cast<int>(x >> 32);
  b = static_cast<int>(y >> 32);
  // Stepping over a spreads the k - 1 values over the other indices: for k = 4 and a = 1, the
  // values 0, 1, 2 become 0, 2, 3.
  if (b >= a) ++b;
  return true;
}

}  // namespace

std::vector<int> GenotypeTable::Copies() const {
  std::vector<int> m(static_cast<std::size_t>(alleles), 0);
  // The full row i meets each heterozygote of allele i once, and a homozygote carries two copies.
  // AA, AB, AB gives 2 + 2 = 4 copies of A and 2 of B.
  for (int i = 0; i < alleles; ++i)
    for (int j = 0; j < alleles; ++j) m[static_cast<std::size_t>(i)] += At(i, j) * (i == j ? 2 : 1);
  return m;
}

int GenotypeTable::Individuals() const {
  int n = 0;
  for (int i = 0; i < alleles; ++i)
    for (int j = 0; j <= i; ++j) n += At(i, j);
  return n;
}

GenotypeTable TableOf(int alleles, const std::vector<std::pair<int, int>>& genotypes) {
  GenotypeTable t;
  t.alleles = alleles;
  t.counts.assign(static_cast<std::size_t>(alleles) * static_cast<std::size_t>(alleles), 0);
  for (const auto& g : genotypes) {
    t.counts[static_cast<std::size_t>(g.first) * alleles + g.second] += 1;
    // A homozygote sits on the diagonal and must be added once, or it would count as two
    // individuals.
    if (g.first != g.second) t.counts[static_cast<std::size_t>(g.second) * alleles + g.first] += 1;
  }
  return t;
}

// Two AB individuals have P = 2! 2! 2! / 4! * 2 = 2/3; the only other table with these copies, AA
// and BB, has the remaining 1/3.
double LogProbability(const GenotypeTable& table) {
  const std::vector<double> lnf = LogFactorials(2 * table.Individuals() + 2);
  return LogConstant(table, lnf) + LogWeight(table, lnf);
}

double Score(const GenotypeTable& table) {
  const std::vector<int> m = table.Copies();
  double t = 0;
  // An allele without copies is skipped, as it would give 0/0. AA and BB score 1/2 + 1/2 = 1, two
  // AB score 0.
  for (int i = 0; i < table.alleles; ++i)
    if (m[static_cast<std::size_t>(i)] > 0) t += static_cast<double>(table.At(i, i)) / m[static_cast<std::size_t>(i)];
  return t;
}

// Declines for too many alleles, for an estimate above the budget, or when the walk itself passes
// the budget. In the first two cases `tables` stays 0, and in none is `out` written.
bool Enumerate(const GenotypeTable& table, long budget, TestValues& out, long& tables) {
  tables = 0;
  if (table.alleles > kEnumerationAlleles) return false;
  Enumerator e(table, budget);
  // Far more tables than the budget: not worth starting.
  if (budget >= kEnumerationBudget && e.EstimateTables(kCountProbes) > kHopeless * static_cast<double>(budget))
    return false;
  return e.Run(out, tables);
}

// ---- the chain ----

Chain::Chain(const GenotypeTable& start, StreamRandom random) : k_(start.alleles), random_(random), n_(start.counts) {
  const int copies = 2 * start.Individuals();
  // A step looks up counts raised by 1 or 2, so the logarithms must reach beyond the number of
  // individuals.
  lnInt_.assign(static_cast<std::size_t>(copies) + 3, 0.0);
  for (std::size_t i = 1; i < lnInt_.size(); ++i) lnInt_[i] = std::log(static_cast<double>(i));
  for (int m : start.Copies()) inverse_.push_back(m > 0 ? 1.0 / m : 0.0);
  const std::vector<double> lnf = LogFactorials(copies + 2);
  // The limits stay those of the start table for the whole run, so a chain has to start from the
  // observed table for its counts to be p-values.
  const Limits limits = LimitsOf(LogWeight(start, lnf), Score(start));
  logLimit_ = limits.logW;
  scoreLow_ = limits.scoreLow;
  scoreHigh_ = limits.scoreHigh;
  Refresh();
}

// The genotype counts are whole numbers and exact, so working from them removes the rounding
// without moving the chain.
void Chain::Refresh() {
  const GenotypeTable t = Table();
  logW_ = LogWeight(t, LogFactorials(2 * t.Individuals() + 2));
  score_ = Score(t);
}

GenotypeTable Chain::Table() {
  GenotypeTable t;
  t.alleles = k_;
  t.counts = n_;
  return t;
}

// Metropolis steps: the reverse of a move is proposed as often as the move (the same picks with j1
// and j2 exchanged), so acceptance needs only the ratio of the two probabilities. At least two
// alleles are required, or DrawPair has no pair to draw.
void Chain::Run(long steps, bool count) {
  const std::uint32_t k = static_cast<std::uint32_t>(k_);
  int* const n = n_.data();
  const double* const lnInt = lnInt_.data();
  const double* const inverse = inverse_.data();
  const double ln2 = std::log(2.0);
  static constexpr double kPowersOf2[5] = {0.25, 0.5, 1.0, 2.0, 4.0};
  long extreme = 0, deficit = 0, excess = 0, accepted = 0;
  double logW = logW_, score = score_;  // in registers while the counts change
  for (long s = 0; s < steps; ++s) {
    int i1, i2, j1, j2;
    while (!DrawPair(random_.Next(), k, i1, i2)) {
    }
    while (!DrawPair(random_.Next(), k, j1, j2)) {
    }
    // Lost: {i1, j2} and {i2, j1}; gained: {i1, j1} and {i2, j2}.
    int* const lostA = n + i1 * k_ + j2;
    int* const lostB = n + i2 * k_ + j1;
    int* const gainA = n + i1 * k_ + j1;
    int* const gainB = n + i2 * k_ + j2;
    const bool lostSame = lostA == n + j1 * k_ + i2;  // i1 == j1 and i2 == j2
    const bool gainSame = gainA == n + j2 * k_ + i2;  // i1 == j2 and i2 == j1
    // If both lost individuals share one genotype, two of it are needed: a count of 1 gives b = 0
    // and no move. The counts may be read before any change, because i1 != i2 and j1 != j2 keep
    // the lost genotypes apart from the gained ones.
    const int a = *lostA, b = lostSame ? a - 1 : *lostB;
    if (a > 0 && b > 0) {
      const int c = *gainA + 1, d = gainSame ? c + 1 : *gainB + 1;
      const int hetGain = (i1 != j1) + (i2 != j2);
      const int hetLoss = (i1 != j2) + (i2 != j1);
      const double lnRatio = lnInt[a] + lnInt[b] - lnInt[c] - lnInt[d] + (hetGain - hetLoss) * ln2;
      // From AA 1, AB 4, BB 0, turning two AB into AA and BB has a = 4, b = 3, c = 2, d = 1 and
      // two heterozygotes fewer: 4 * 3 / (2 * 1) * 0.25 = 1.5, accepted without a uniform draw.
      // The difference lies in -2 ... 2, hence the index shift by 2.
      const double ratio =
          static_cast<double>(a) * b / (static_cast<double>(c) * d) * kPowersOf2[hetGain - hetLoss + 2];
      if (ratio >= 1.0 || random_.Uniform() < ratio) {
        // Each count of an off-diagonal genotype is held twice.
        auto change = [n, this](int i, int j, int by) {
          n[i * k_ + j] += by;
          if (i != j) n[j * k_ + i] += by;
        };
        change(i1, j2, -1);
        change(i2, j1, -1);
        change(i1, j1, 1);
        change(i2, j2, 1);
        logW += lnRatio;
        ++accepted;
        // A homozygote of allele i is worth 1 / m_i, so only gained or lost homozygotes change the
        // score.
        score += ((i1 == j1) * inverse[i1] + (i2 == j2) * inverse[i2]) -
                 ((i1 == j2) * inverse[i1] + (i2 == j1) * inverse[i2]);
      }
    }
    // Counted also when the move was refused or impossible: staying is another visit to the same
    // table, and leaving it out would bias the fractions.
    if (count) {
      extreme += logW <= logLimit_;
      deficit += score >= scoreLow_;
      excess += score <= scoreHigh_;
    }
  }
  logW_ = logW;
  score_ = score;
  accepted_ += accepted;
  if (count) {
    counts_.steps += steps;
    counts_.extreme += extreme;
    counts_.deficit += deficit;
    counts_.excess += excess;
  }
}

// accepted_ is left running, since the moves are reported over the whole run, dememorization
// included.
Chain::Counts Chain::TakeCounts() {
  const Counts c = counts_;
  counts_ = Counts{};
  return c;
}

TestValues RunChain(const GenotypeTable& table, const ChainSettings& settings, StreamRandom random, long* accepted) {
  Chain chain(table, random);
  chain.Run(settings.dememorization, false);
  // TestCell repeats this lower limit of 1 when it works out the number of steps; the two must
  // agree.
  const int batches = std::max(1, settings.batches);
  std::vector<double> fp, fd, fe;
  for (int b = 0; b < batches; ++b) {
    // One chain runs through all batches, each starting where the last ended; only the rounding is
    // cleared in between.
    chain.Refresh();
    chain.Run(settings.iterations, true);
    const Chain::Counts c = chain.TakeCounts();
    const double steps = static_cast<double>(std::max(1L, c.steps));
    fp.push_back(c.extreme / steps);
    fd.push_back(c.deficit / steps);
    fe.push_back(c.excess / steps);
  }
  auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
  };
  auto se = [](const std::vector<double>& v, double m) {
    // One batch shows no spread, hence NaN. Fractions 0.2 and 0.4 have the mean 0.3 and squares
    // summing to 0.02, so the error is sqrt(0.02 / (2 * 1)) = 0.1.
    if (v.size() < 2) return kNaN;
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / (static_cast<double>(v.size()) * static_cast<double>(v.size() - 1)));
  };
  TestValues out;
  out.p = mean(fp);
  out.pSe = se(fp, out.p);
  out.deficit = mean(fd);
  out.deficitSe = se(fd, out.deficit);
  out.excess = mean(fe);
  out.excessSe = se(fe, out.excess);
  out.tie = kNaN;
  if (accepted != nullptr) *accepted = chain.accepted();
  return out;
}

// ---- one cell ----

CellResult TestCell(const CellView& view, const ChainSettings& settings, StreamRandom random) {
  CellResult r;
  r.fis = r.nullEm = kNaN;
  r.tests.p = r.tests.pSe = r.tests.deficit = r.tests.deficitSe = r.tests.excess = r.tests.excessSe = r.tests.tie =
      kNaN;
  std::vector<std::pair<int, int>> sizes;
  for (int i = 0; i < view.individuals; ++i) {
    const std::int32_t a = view.sizes[2 * i], b = view.sizes[2 * i + 1];
    // The haploid mark is tested first: one marked chromosome is enough, and a marked individual
    // counts as haploid even when its sizes are missing.
    if (view.info != nullptr && ((view.info[2 * i] | view.info[2 * i + 1]) & 1) != 0) {
      ++r.haploid;
    } else if (a < 0 && b < 0) {
      ++r.untyped;
    } else if (a < 0 || b < 0) {
      ++r.halfTyped;
    } else {
      sizes.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  std::map<int, int> index;
  for (const auto& s : sizes) {
    index.emplace(s.first, 0);
    index.emplace(s.second, 0);
  }
  int k = 0;
  // A std::map runs in ascending key order, so indices follow the allele sizes: 120, 124 and 130
  // become 0, 1 and 2.
  for (auto& entry : index) entry.second = k++;
  std::vector<std::pair<int, int>> genotypes;
  genotypes.reserve(sizes.size());
  AllelCount counter;
  for (const auto& s : sizes) {
    genotypes.emplace_back(index[s.second], index[s.first]);
    counter.AddAllel(s.first, 0);
    counter.AddAllel(s.second, 0);
  }
  r.individuals = static_cast<int>(sizes.size());
  r.alleles = k;
  // The returns from here on leave the method at NotDone and the tests at the NaN set above.
  if (r.individuals == 0) {
    r.reason = r.haploid > 0 && r.untyped + r.halfTyped == 0 ? "every individual is haploid-marked"
                                                             : "no typed diploid individual";
    return r;
  }
  if (k < 2) {
    r.reason = "fewer than two alleles among the typed diploid individuals";
    return r;
  }
  if (r.individuals < 2) {
    r.reason = "a single typed diploid individual (one table only)";
    return r;
  }
  const GenotypeTable table = TableOf(k, genotypes);
  // Fis and the null frequency come before the tests and stay in the result even if the chain
  // gives no p-value. Only untyped diploids serve as null homozygotes; half-typed and
  // haploid-marked individuals do not.
  const PopulationFis fis = FisWithinPopulation(counter);
  if (fis.defined) r.fis = static_cast<double>(fis.fis);
  r.nullEm = NullAlleleEm(table, r.untyped, r.emSteps);
  long tables = 0;
  if (Enumerate(table, kEnumerationBudget, r.tests, tables)) {
    r.method = Method::Exact;
    r.work = tables;
  } else {
    long accepted = 0;
    r.tests = RunChain(table, settings, random, &accepted);
    r.work = static_cast<long>(settings.dememorization) +
             static_cast<long>(std::max(1, settings.batches)) * settings.iterations;
    // With the default settings the work is 10000 + 20 * 5000 = 110000 steps, so fewer than 110
    // moves void the p-values. The message spells out kLeastMoves as 1 of 1000 and has to change
    // along with it.
    if (static_cast<double>(accepted) < kLeastMoves * static_cast<double>(r.work)) {
      const double fis = r.fis, em = r.nullEm;
      const long work = r.work;
      r.tests = TestValues{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
      r.reason = "the chain moved in fewer than 1 of 1000 steps (too many alleles for the typed individuals)";
      r.fis = fis;
      r.nullEm = em;
      r.work = work;
      return r;
    }
    r.method = Method::Chain;
  }
  return r;
}

// ---- null alleles ----

double NullChakraborty(double he, double ho) {
  // Written as !(x >= 0) so that NaN is refused like a negative number. He 0.6 and Ho 0.4 give 0.2
  // / 1.0 = 0.2; more heterozygotes than expected give a negative estimate.
  if (!(he >= 0) || !(ho >= 0) || he + ho <= 0) return kNaN;
  return (he - ho) / (he + ho);
}

double NullBrookfield1(double he, double ho) {
  if (!(he >= 0) || !(ho >= 0)) return kNaN;
  // The denominator is at least 1, so no check of a zero sum is needed. He 0.6 and Ho 0.4 give 0.2
  // / 1.6 = 0.125.
  return (he - ho) / (1 + he);
}

double NullAlleleEm(const GenotypeTable& table, int nullHomozygotes, int& steps) {
  const int k = table.alleles;
  const std::vector<int> m = table.Copies();
  const double n = table.Individuals() + nullHomozygotes;
  steps = 0;
  if (n <= 0 || k < 1) return kNaN;
  // Start: a null frequency of 0.1, the others in proportion to their copies.
  double r = 0.1;
  std::vector<double> p(static_cast<std::size_t>(k));
  const double typedCopies = 2.0 * table.Individuals();
  for (int i = 0; i < k; ++i)
    p[static_cast<std::size_t>(i)] = typedCopies > 0 ? 0.9 * m[static_cast<std::size_t>(i)] / typedCopies : 0;
  // Without typed copies all individuals counted are null homozygotes, so the frequency is 1 and
  // `steps` stays 0.
  if (typedCopies <= 0) return 1.0;
  std::vector<double> next(p.size());
  while (steps < 1000) {
    ++steps;
    double nullCopies = 2.0 * nullHomozygotes;
    for (int i = 0; i < k; ++i) {
      const double pi = p[static_cast<std::size_t>(i)];
      const int hom = table.At(i, i);
      // An apparent homozygote ii is ii (p_i^2) or i0 (2 p_i r).
      const double nullShare = pi + 2 * r > 0 ? 2 * r / (pi + 2 * r) : 0;
      nullCopies += hom * nullShare;
      next[static_cast<std::size_t>(i)] = m[static_cast<std::size_t>(i)] - hom * nullShare;
    }
    // Taken before r is overwritten. Both r and p change only after the loop above has read the
    // old values for all alleles.
    double change = std::fabs(nullCopies / (2 * n) - r);
    r = nullCopies / (2 * n);
    for (int i = 0; i < k; ++i) {
      const double v = next[static_cast<std::size_t>(i)] / (2 * n);
      change = std::max(change, std::fabs(v - p[static_cast<std::size_t>(i)]));
      p[static_cast<std::size_t>(i)] = v;
    }
    if (change < 1e-10) break;
  }
  return r;
}

}  // namespace hwe
}  // namespace qvl
