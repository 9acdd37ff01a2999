// The Hardy-Weinberg tests of one population at one locus, from a read-only
// view of its genotypes: the probability test and the score tests of a
// heterozygote deficit or excess on the genotype tables conditional on the
// allele counts (exact enumeration, or the Markov chain of Guo and
// Thompson 1992), Fis within the population, and null-allele frequencies.
//
// Under Hardy-Weinberg the probability of a table of n individuals with
// allele counts m_i and genotype counts n_ij is
//   P = n! prod m_i! 2^H / ((2n)! prod n_ij!),
// H the number of heterozygotes. The score of a deficit is
// T = sum_i n_ii / m_i (Rousset and Raymond 1995).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numeric/streams.h"

namespace qvl {
namespace hwe {

// The genotypes of one population at one locus: two allele sizes per
// individual (chromosomes 2i and 2i + 1, a negative size is missing) and
// the information word of each chromosome (bit 0: haploid-marked; null:
// none is).
struct CellView {
  const std::int32_t* sizes = nullptr;
  const std::int32_t* info = nullptr;
  int individuals = 0;
};

// A genotype table: k alleles, the count of genotype {i, j} at i * k + j
// and j * k + i (one count, held twice).
struct GenotypeTable {
  int alleles = 0;
  std::vector<int> counts;
  int At(int i, int j) const { return counts[static_cast<std::size_t>(i) * alleles + j]; }
  // Allele copies m_i, individuals n, heterozygotes H.
  std::vector<int> Copies() const;
  int Individuals() const;
};

// Builds a table from unordered genotypes (pairs of allele indices 0 ... k - 1).
GenotypeTable TableOf(int alleles, const std::vector<std::pair<int, int>>& genotypes);

// ln P of a table, and its score T.
double LogProbability(const GenotypeTable& table);
double Score(const GenotypeTable& table);

struct ChainSettings {
  int batches = 20;
  int iterations = 5000;
  int dememorization = 10000;
};

// The p-values of the three tests: probability test, deficit P(T >= Tobs),
// excess P(T <= Tobs); their standard errors (0 when exact); P(T = Tobs)
// (exact only, else NaN).
struct TestValues {
  double p = 0, pSe = 0;
  double deficit = 0, deficitSe = 0;
  double excess = 0, excessSe = 0;
  double tie = 0;
};

// Relative tolerances: tables with P <= P(obs) (1 + kProbabilityTolerance)
// count as at least as extreme; scores within kScoreTolerance of Tobs
// (relative, of at least 1e-3) count as ties, extreme in both directions.
constexpr double kProbabilityTolerance = 1e-7;
constexpr double kScoreTolerance = 1e-9;
// Tables the exact enumeration visits at most before the chain takes over,
// and the most alleles it tries (more alleles always mean far more tables).
constexpr long kEnumerationBudget = 1000000;
constexpr int kEnumerationAlleles = 60;

// Every table with the allele counts of `table`: false when there are more
// than `budget` (values then undefined); `tables` gets the count visited.
bool Enumerate(const GenotypeTable& table, long budget, TestValues& out, long& tables);

// The Markov chain on the tables with the allele counts of a start table:
// a step picks alleles i1 != i2 and j1 != j2, proposes to move one
// individual each from {i1, j2} and {i2, j1} to {i1, j1} and {i2, j2}, and
// accepts with probability min(1, P(new)/P(old)). Each state after a step
// is counted as extreme or not.
class Chain {
 public:
  Chain(const GenotypeTable& start, StreamRandom random);
  // Runs `steps` steps; with `count` the states are counted.
  void Run(long steps, bool count);
  // Counts of the steps run with counting since the last TakeCounts, and
  // resets them.
  struct Counts {
    long steps = 0, extreme = 0, deficit = 0, excess = 0;
  };
  Counts TakeCounts();
  // Steps that moved to another table, over the whole run.
  long accepted() const { return accepted_; }
  // The current table.
  GenotypeTable Table();
  // Works out the statistics of the current table from its counts again,
  // clearing the rounding that the steps' updates accumulate.
  void Refresh();

 private:
  int k_;
  StreamRandom random_;
  std::vector<int> n_;           // k * k, symmetric
  std::vector<double> lnInt_;    // ln i, i = 0 ... 2n + 2 (ln 0 unused)
  std::vector<double> inverse_;  // 1 / m_i
  double logLimit_ = 0;          // ln P(obs) limit of extreme tables, without the constant
  double scoreLow_ = 0, scoreHigh_ = 0;
  double logW_ = 0;  // ln P without the constant
  double score_ = 0;
  Counts counts_;
  long accepted_ = 0;
};

// The chain's p-values: `dememorization` steps uncounted, then `batches`
// batches of `iterations` counted steps; the p-values are the means of the
// batch fractions, their standard errors the standard errors over batches.
// `accepted` (when given) gets the steps that moved.
TestValues RunChain(const GenotypeTable& table, const ChainSettings& settings, StreamRandom random,
                    long* accepted = nullptr);
// A chain that moved in fewer than this share of its steps gives no p-value:
// it would rest on a handful of tables.
constexpr double kLeastMoves = 1e-3;

// How the tests of a cell were done.
enum class Method { NotDone, Exact, Chain };

struct CellResult {
  Method method = Method::NotDone;
  std::string reason;   // why not done
  int individuals = 0;  // typed diploid individuals the tests use
  int alleles = 0;
  int haploid = 0;    // haploid-marked individuals left out
  int halfTyped = 0;  // with one allele missing, left out
  int untyped = 0;    // diploid, neither allele typed
  long work = 0;      // tables enumerated, or chain steps
  TestValues tests;
  double fis = 0;  // NaN when undefined
  double nullEm = 0;
  int emSteps = 0;
};

// Everything of one cell; the chain draws from `random` only when the
// tables cannot be enumerated.
CellResult TestCell(const CellView& view, const ChainSettings& settings, StreamRandom random);

// The null-allele estimators from the expected and the observed
// heterozygosity: Chakraborty et al. (1992) and Brookfield (1996)
// estimator 1; NaN when undefined.
double NullChakraborty(double he, double ho);
double NullBrookfield1(double he, double ho);

// The maximum-likelihood frequency of a null allele under Hardy-Weinberg by
// EM (Dempster et al. 1977): the typed genotypes of `table` (an apparent
// homozygote may carry the null allele) and `nullHomozygotes` individuals
// without an allele; iterated until no frequency changes by more than
// 1e-10, at most 1000 steps (`steps` gets the count).
double NullAlleleEm(const GenotypeTable& table, int nullHomozygotes, int& steps);

}  // namespace hwe
}  // namespace qvl
