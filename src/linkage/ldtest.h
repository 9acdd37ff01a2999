// The genotypic test of linkage disequilibrium between two loci in one
// sample: the contingency table of the genotypes at the first locus against
// those at the second, over the individuals typed at both, tested
// conditional on its margins. A table of N individuals with row sums R_i,
// column sums C_j and cells n_ij has the probability
//   P = prod R_i! prod C_j! / (N! prod n_ij!),
// and the p-value is the total probability of the tables with the same
// margins whose P is at most P(observed), within a relative 1e-7. It is
// summed over every table where they can be enumerated within a budget,
// and otherwise estimated by the Markov chain of Raymond and Rousset (1995)
// with 2 x 2 switches, in batches after a dememorisation.
//
// The probabilities are compared through S = sum ln n_ij! in fixed point
// (ln k in units of 2^-32, summed as integers): the chain keeps S by exact
// integer steps, so tables with the same cells always tie, and neither the
// chain nor the enumeration drifts over millions of steps.
#pragma once

#include <cstdint>
#include <vector>

#include "numeric/streams.h"

namespace qvl {
namespace linkage {

// The genotypes of one sample at one locus: per individual the number of
// its genotype class, or -1 when it is left out (haploid-marked, or an
// allele missing).
struct GenotypeCodes {
  std::vector<std::int32_t> code;
  int classes = 0;
};

// A contingency table of counts, row-major.
struct Contingency {
  int rows = 0;
  int cols = 0;
  std::vector<std::int32_t> cells;
  std::int32_t At(int i, int j) const {
    return cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(j)];
  }
  long Total() const;
};

// The table of the individuals with a genotype at both loci (the same
// individuals in the same order in both lists): the classes of the first
// locus in rows, of the second in columns, in the order of the class
// numbers; classes that none of these individuals has are left out.
Contingency CrossTable(const GenotypeCodes& first, const GenotypeCodes& second);

// The chain's words: batches, steps per batch, and steps before the first batch.
struct ChainSettings {
  int batches = 100;
  int iterations = 5000;
  int dememorization = 10000;
};

enum class Method { NotDone, Exact, Chain };

struct TestResult {
  Method method = Method::NotDone;
  double p = 0;                  // NaN when not done
  double se = 0;                 // standard error over the batches; 0 when exact, NaN with one batch or not done
  long n = 0;                    // individuals in the table
  int rows = 0;                  // genotype classes at the first locus
  int cols = 0;                  // genotype classes at the second locus
  long tables = 0;               // tables summed (exact)
  long accepted = 0;             // switches the chain made (chain)
  const char* reason = nullptr;  // why it was not done (a literal)
};

// Tables at most enumerated; beyond it the chain estimates the p-value.
constexpr long kEnumerationBudget = 1000000;

// The natural logarithm of an upper bound of the number of tables with the
// margins of t: the smaller of the products over all but one column (row)
// of the ways to spread its sum over the rows (columns).
double LogTableCountBound(const Contingency& t);

// The exact p-value by enumeration of every table with the margins of t;
// false (result unchanged) when there are more than `budget` tables.
bool ExactTest(const Contingency& t, long budget, TestResult& result);

// The p-value estimated by the chain started at the observed table: the
// share of the steps of every batch at a table with P <= P(observed), the
// mean over the batches and its standard error.
void ChainTest(const Contingency& t, const ChainSettings& settings, StreamRandom& random, TestResult& result);

// The test of one table: not done for fewer than two individuals or a
// single class at either locus (the reason says which), exact where the
// enumeration stays within the budget, else the chain.
TestResult GenotypicTest(const Contingency& t, const ChainSettings& settings, StreamRandom& random,
                         long budget = kEnumerationBudget);

}  // namespace linkage
}  // namespace qvl
