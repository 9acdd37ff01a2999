// The nine genetic distance measures: what one locus contributes to a pair
// of samples (populations or individuals), how the contributions of the loci
// of one replicate are kept, and how the sums become matrix entries.
//
// Every measure keeps one to three running sums and one running count per
// pair. The sums of all enabled measures live in two square tables of
// doubles, PairSums and PairCounts, one layer per slot (see SlotLayout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/lociclass.h"

namespace qvl {
namespace dist {

// The measures in the order in which they are computed, get their file
// slots and are written.
enum Measure : int { kDps = 0, kDfs, kDad, kDkf, kDmu, kD1, kDc, kDa, kDs, kMeasureCount };

struct MeasureInfo {
  std::uint32_t bit;    // selecting bit of PopDistFlags
  const char* prefix;   // file-name prefix
  bool similarity;      // reported as 1 - similarity or -ln(similarity)
  const char* name;     // full name, with its symbol
  const char* value;    // what the entries are: with 1 - similarity for similarity-based measures
  const char* valueLn;  // the same with -ln(similarity)
};

// Bit, file prefix and kind of measure m.
const MeasureInfo& Info(int m);

// The measure's full name and what its entries are under the run's
// transform, for titles and captions: "Nei's standard distance (Ds), 1 − I".
std::string Title(int m, bool ln);

// Pi as the ten-digit value the chord distance uses.
constexpr double kPi = 3.141592654;

// Contribution of one locus to one pair.
struct PairTerms {
  bool eligible = false;  // both samples hold at least one allele at the locus
  double S = 0;           // sum of min(xi, xj) over shared alleles
  double A = 0;           // number of shared alleles
  double U = 0;           // number of alleles present in at least one
  double K = 0;           // sum of xi*xj over shared alleles (also Jxy)
  double Q = 0;           // sum of sqrt(xi*xj) over shared alleles
  double Jx = 0, Jy = 0;  // sums of squared frequencies of each sample
  bool meansOk = false;   // Dad and Dmu defined
  double dad = 0, dmu = 0;
  bool d1Ok = false;  // D1 defined (means and both variances defined)
  double d1 = 0;
  double chord = 0;         // c = sqrt(2 (1 - Q)), never below 0
  bool dsOk = false;        // both samples hold more than one copy
  double Jxp = 0, Jyp = 0;  // Nei's unbiased homozygosities
};

// Mean and variance of a sample as the distances use them: the variance is
// the averaged random-discarding variance for a haploid-flagged counter
// with discarding replicates, else CalcVar around the mean. -1 undefined.
double SampleMean(const AllelCount& c);
double SampleVariance(const AllelCount& c);

// The repeat unit used as divisor: values <= 0 count as 1.
int RepeatDivisor(int repeatUnit);

// Terms of two population counters at a locus, walking the pooled list in
// its order; `repeat` divides Dad, Dmu and D1.
PairTerms PopPairTerms(const AllelCount& ci, const AllelCount& cj, const AllelCount& pooled, int repeat);
// Terms of two individual counters: no repeat unit, D1 without variances.
PairTerms IndPairTerms(const AllelCount& ct, const AllelCount& cu, const AllelCount& pooled);

// A population counter at one locus, prepared once per run for the pair
// walk: its alleles as (row in the pooled list, frequency) in pooled-list
// order, with the values the measures read from the counter.
struct SampleProfile {
  std::vector<std::pair<int, double>> alleles;
  bool typed = false;  // the counter holds at least one allele
  double mean = -1, variance = -1;
  double copies = 0;  // N
};
SampleProfile MakeProfile(const AllelCount& c, const AllelCount& pooled);

// The same terms as PopPairTerms, from prepared profiles.
PairTerms PopPairTerms(const SampleProfile& pi, const SampleProfile& pj, int repeat);

// Per-locus value of measure m for the pair; empty for "n.d.".
std::optional<double> PerLocusValue(int m, const PairTerms& t, bool lnTransform);

// Slot assignment of the enabled measures in the two pair tables:
//   Dps  sums: S         counts: loci
//   Dfs  sums: A         counts: U
//   Dad, Dkf, Dmu, D1    sums: value, counts: loci where defined
//   Dc/Da (two slots)    first: sums c, counts loci; second: sums Q
//   Ds   (two slots)     first: sums Jxy, counts loci; second: sums Jx', counts Jy'
struct SlotLayout {
  explicit SlotLayout(std::uint32_t flags);
  bool enabled[kMeasureCount] = {};
  int slot[kMeasureCount] = {};  // first slot of each enabled measure (-1 disabled)
  int slots = 0;                 // slots in use
};

// The two pair tables: slots x n x n doubles each; only cells (i, j) with
// i < j are filled.
class PairTables {
 public:
  // 0, or -1 / -2 when the first / second table cannot be had (both are
  // then left empty). The memory guard is told the bytes of both tables
  // plus `alsoHeld`, the other working storage of the run beside them.
  int Allocate(int slots, int n, double alsoHeld = 0);
  // Bytes of both tables for that many slots and samples, and as held.
  static double BytesFor(int slots, int n);
  std::size_t bytes() const { return (sums_.capacity() + counts_.capacity()) * sizeof(double); }
  void Clear();
  double& Sum(int slot, int i, int j) { return sums_[Index(slot, i, j)]; }
  double& Count(int slot, int i, int j) { return counts_[Index(slot, i, j)]; }
  double Sum(int slot, int i, int j) const { return sums_[Index(slot, i, j)]; }
  double Count(int slot, int i, int j) const { return counts_[Index(slot, i, j)]; }
  int size() const { return n_; }

 private:
  std::size_t Index(int slot, int i, int j) const {
    return (static_cast<std::size_t>(slot) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i)) *
               static_cast<std::size_t>(n_) +
           static_cast<std::size_t>(j);
  }
  std::vector<double> sums_;
  std::vector<double> counts_;
  int n_ = 0;
};

// Adds the contribution of one locus (eligible terms) to pair (i, j), i < j.
void Accumulate(const SlotLayout& layout, PairTables& tables, int i, int j, const PairTerms& t);

// Matrix entry of measure m for pair (i, j), i < j, at the end of a replicate.
double MatrixEntry(int m, const SlotLayout& layout, const PairTables& tables, int i, int j, bool lnTransform,
                   double undefinedValue, double infiniteDistance);

// The matrix of measure m at the end of a replicate, by row and column: 0 on
// the diagonal, elsewhere MatrixEntry of the pair in ascending order. Refers
// to layout and tables, which must outlive it.
std::function<double(int, int)> MatrixEntries(int m, const SlotLayout& layout, const PairTables& tables,
                                              bool lnTransform, double undefinedValue, double infiniteDistance);

// Entry rules shared by the population and individual runs.
// A similarity num/den: den == 0 undefined; with -ln a zero numerator gives
// the infinite distance.
double SimilarityEntry(double num, double den, bool lnTransform, double undefinedValue, double infiniteDistance);
// Nei's Ds from its sums; a zero denominator (every copy distinct in one
// sample at every contributing locus) is undefined.
double DsEntry(double sumJxy, double sumJx, double sumJy, double count, bool lnTransform, double undefinedValue,
               double infiniteDistance);

}  // namespace dist
}  // namespace qvl
