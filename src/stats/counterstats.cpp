// Per-sample statistics of an allele counter: heterozygosities, size mean and
// variance, Shannon index. A negative result means "not computable" (-1).
#include <algorithm>
#include <cmath>

#include "model/lociclass.h"

namespace {

// Turns the sorted-out counts of one allele counter into single figures, reading the counter
// without changing it. Each method first checks that there are copies and, except for CalcHetuk,
// enough weight, and returns the negative marker if not. The heterozygosities share the
// homozygosity sum and, where corrected, the weight factor that CalcVar uses too.
constexpr long double kUndefined = -1.0L;

// Sum of the squared allele frequencies (homozygosity).
long double SquaredFrequencies(const AllelCount& c) {
  const long double n = static_cast<long double>(c.numCopies);
  long double s = 0.0L;
  for (int i = 0; i < c.numAlleles; ++i) {
    const long double p = static_cast<long double>(c.alleles[static_cast<std::size_t>(i)].count) / n;
    s += p * p;
  }
  return s;
}

// Sample-size correction w/(w-2); w/2 is the effective number of chromosomes.
long double WeightCorrection(const AllelCount& c) {
  // Callers must rule out a weight of 2 or less first: at 2 this divides by zero, below it the
  // factor turns negative or zero.
  const long double w = static_cast<long double>(c.weight);
  return w / (w - 2.0L);
}

bool Empty(const AllelCount& c) { return c.numCopies <= 0; }

}  // namespace

long double AllelCount::CalcHetuk() const {
  if (Empty(*this)) return kUndefined;
  return std::min(1.0L, 1.0L - SquaredFrequencies(*this));
}

long double AllelCount::CalcHet() const {
  if (Empty(*this) || weight <= 2) return kUndefined;
  // The cap matters at small weights: two equally common alleles at weight 3 give 0.5 * 3 = 1.5,
  // returned as 1.
  return std::min(1.0L, (1.0L - SquaredFrequencies(*this)) * WeightCorrection(*this));
}

long double AllelCount::CalcHetobs() const {
  if (Empty(*this) || weight <= 1 || numPositions <= 1) return kUndefined;
  // Two positions make one pair, so 3 heterozygotes in 10 positions give 3 / 5 = 0.6.
  return static_cast<long double>(numHetero) / (static_cast<long double>(numPositions) * 0.5L);
}

long double AllelCount::CalcHsk(bool corrected) const {
  if (Empty(*this) || weight <= 2) return kUndefined;
  const long double ho = CalcHetobs();
  // Without this check the -1 marker would enter the formula as a real value and raise the result.
  if (ho < 0.0L) return kUndefined;
  long double e = (1.0L - SquaredFrequencies(*this)) - ho / static_cast<long double>(weight);
  if (corrected) e *= WeightCorrection(*this);
  return std::min(1.0L, e);
}

long double AllelCount::CalcMean() const {
  if (Empty(*this) || weight <= 1) return kUndefined;
  long double sum = 0.0L;
  for (int i = 0; i < numAlleles; ++i) {
    const AlleleEntry& row = alleles[static_cast<std::size_t>(i)];
    sum += static_cast<long double>(row.count) * static_cast<long double>(row.size);
  }
  return sum / static_cast<long double>(numCopies);
}

// Expects the mean of this same counter; whenever CalcMean returns -1, the stricter guard here
// returns -1 as well.
long double AllelCount::CalcVar(long double mean) const {
  if (Empty(*this) || weight <= 2) return kUndefined;
  long double sum = 0.0L;
  for (int i = 0; i < numAlleles; ++i) {
    const AlleleEntry& row = alleles[static_cast<std::size_t>(i)];
    const long double d = static_cast<long double>(row.size) - mean;
    sum += static_cast<long double>(row.count) * d * d;
  }
  return sum / static_cast<long double>(numCopies) * WeightCorrection(*this);
}

long double AllelCount::CalcShannon() const {
  if (Empty(*this) || weight < 3) return kUndefined;
  double sum = 0.0;  // the running sum is kept in double precision
  for (int i = 0; i < numAlleles; ++i) {
    const double p = static_cast<double>(alleles[static_cast<std::size_t>(i)].count) / static_cast<double>(numCopies);
    // Skips zero counts, whose 0 * log(0) would make the sum NaN.
    if (p > 0.0) sum -= p * std::log(p);
  }
  return sum;
}
