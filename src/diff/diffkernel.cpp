/*
 * Turns allele counts into differentiation measures in three stages: the counter table becomes
 * frequencies on a shared allele index, the frequencies become Hs and Ht for each locus, and those
 * become the measures. SetLoci runs the second stage once, when it is built, so values over loci
 * and bootstrap replicates need nothing but sums. Undefined values travel as NaN, and a locus
 * without usable estimates stays out of the sums through a zero weight.
 */
#include "diff/diffkernel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvl {
namespace diff {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

// Two populations fixed for the same allele give Hs = Ht = 0, so Gst is 0/0 and comes out
// undefined, while D is 0/1 * 2 = 0.
double Quotient(double numerator, double denominator) {
  return denominator == 0 ? kUndefined : numerator / denominator;
}

}  // namespace

FrequencyTable::FrequencyTable(const CounterTable& counters) {
  // Row 0 pools the populations and is left out. The locus count comes from row 1, so the other
  // rows must hold at least as many loci.
  pops_ = counters.empty() ? 0 : static_cast<int>(counters.size()) - 1;
  loci_ = pops_ > 0 ? static_cast<int>(counters[1].size()) : 0;
  const std::size_t cells = static_cast<std::size_t>(pops_) * static_cast<std::size_t>(loci_);
  alleles_.assign(static_cast<std::size_t>(loci_), 0);
  copies_.assign(cells, 0);
  offsets_.assign(cells, 0);
  std::vector<std::int32_t> sizes;
  for (int l = 0; l < loci_; ++l) {
    sizes.clear();
    for (int p = 0; p < pops_; ++p) {
      const AllelCount& c = counters[static_cast<std::size_t>(p) + 1][static_cast<std::size_t>(l)];
      for (int a = 0; a < c.numAlleles; ++a) sizes.push_back(c.alleles[static_cast<std::size_t>(a)].size);
    }
    std::sort(sizes.begin(), sizes.end());
    // Sizes 120, 124 in one population and 122, 124 in another give the slots 120, 122, 124, so
    // 124 is slot 2 in both.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    const int n = static_cast<int>(sizes.size());
    alleles_[static_cast<std::size_t>(l)] = n;
    for (int p = 0; p < pops_; ++p) {
      const AllelCount& c = counters[static_cast<std::size_t>(p) + 1][static_cast<std::size_t>(l)];
      const std::size_t cell = Index(p, l);
      // An offset stays valid when the resize below moves the storage; a pointer kept from an
      // earlier cell would not.
      offsets_[cell] = freqs_.size();
      freqs_.resize(freqs_.size() + static_cast<std::size_t>(n), 0.0);
      long copies = 0;
      for (int a = 0; a < c.numAlleles; ++a) copies += c.alleles[static_cast<std::size_t>(a)].count;
      copies_[cell] = copies;
      if (copies <= 0) continue;
      double* f = freqs_.data() + offsets_[cell];
      for (int a = 0; a < c.numAlleles; ++a) {
        const AlleleEntry& e = c.alleles[static_cast<std::size_t>(a)];
        // The search ends on an exact match, since the first pass collected this size.
        const auto at = std::lower_bound(sizes.begin(), sizes.end(), e.size) - sizes.begin();
        f[at] += static_cast<double>(e.count) / static_cast<double>(copies);
      }
    }
  }
}

namespace {

// LocusMoments with the allele sums in `mean` (scratch space).
Moments MomentsWith(const FrequencyTable& table, int locus, const std::vector<int>& pops, std::vector<double>& mean) {
  Moments m{kUndefined, kUndefined, 0};
  const int alleles = table.Alleles(locus);
  // Clears the sums of the previous locus, because SetLoci passes the same buffer each time.
  mean.assign(static_cast<std::size_t>(alleles), 0.0);
  double hsRaw = 0;     // sum over the populations of 1 - sum p^2
  double inverseN = 0;  // sum of 1/n_j
  for (int p : pops) {
    if (!table.Typed(p, locus)) continue;
    const double* f = table.Frequencies(p, locus);
    double squares = 0;
    for (int a = 0; a < alleles; ++a) {
      squares += f[a] * f[a];
      mean[static_cast<std::size_t>(a)] += f[a];
    }
    hsRaw += 1 - squares;
    // With 20 and 40 copies this adds 0.1 + 0.05, and N becomes 2/0.15 = 13.3.
    inverseN += 2.0 / static_cast<double>(table.Copies(p, locus));
    ++m.k;
  }
  if (m.k < 2) return m;
  const double k = m.k;
  double meanSquares = 0;
  for (double s : mean) meanSquares += (s / k) * (s / k);
  const double hS = hsRaw / k;
  const double hT = 1 - meanSquares;
  const double n = k / inverseN;  // harmonic mean of the n_j
  // Two populations of 20 copies fixed for different alleles have H_S = 0 and H_T = 0.5, so Hs =
  // 0, Ht = 0.5 and all three measures are 1. If each typed population has a single copy, 2N - 1
  // is 0 and both estimates become NaN.
  m.hs = Quotient(2 * n, 2 * n - 1) * hS;
  m.ht = hT + m.hs / (2 * n * k);
  return m;
}

}  // namespace

Moments LocusMoments(const FrequencyTable& table, int locus, const std::vector<int>& pops) {
  std::vector<double> mean;
  return MomentsWith(table, locus, pops, mean);
}

// Needs k of at least 2, as k/(k - 1) is a plain division. Hs = 0.4, Ht = 0.5 and k = 2 give D =
// 0.333, Gst = 0.2 and G''st = 0.556.
Measures MeasuresOf(double hs, double ht, int k) {
  const double kk = k;
  const double gain = ht - hs;
  return Measures{Quotient(gain, 1 - hs) * (kk / (kk - 1)), Quotient(gain, ht),
                  Quotient(kk * gain, (kk * ht - hs) * (1 - hs))};
}

SetLoci::SetLoci(const FrequencyTable& table, const std::vector<int>& pops) : k_(static_cast<int>(pops.size())) {
  const std::size_t loci = static_cast<std::size_t>(table.loci());
  hs_.assign(loci, kUndefined);
  ht_.assign(loci, kUndefined);
  parts_.assign(loci, Part{0.0, 0.0, 0.0});
  locusK_.assign(loci, 0);
  std::vector<double> mean;
  for (int l = 0; l < table.loci(); ++l) {
    const Moments m = MomentsWith(table, l, pops, mean);
    const std::size_t i = static_cast<std::size_t>(l);
    hs_[i] = m.hs;
    ht_[i] = m.ht;
    locusK_[i] = m.k;
    // A locus typed in two of three populations keeps its own Hs and Ht but adds nothing over
    // loci, so the means rest on one fixed k.
    if (m.k == k_ && std::isfinite(m.hs) && std::isfinite(m.ht)) {
      parts_[i] = Part{m.hs, m.ht, 1.0};
    }
  }
}

Measures SetLoci::AtLocus(int locus) const {
  const std::size_t i = static_cast<std::size_t>(locus);
  if (!std::isfinite(hs_[i])) return Measures{kUndefined, kUndefined, kUndefined};
  // Takes the populations typed at this locus, not the size of the set: two typed out of three use
  // k = 2.
  return MeasuresOf(hs_[i], ht_[i], locusK_[i]);
}

int SetLoci::UsedLoci() const {
  int n = 0;
  for (const Part& p : parts_) n += p.used != 0 ? 1 : 0;
  return n;
}

Measures SetLoci::FromSums(double hs, double ht, double used) const {
  if (used == 0) return Measures{kUndefined, kUndefined, kUndefined};
  return MeasuresOf(hs / used, ht / used, k_);
}

// The measures are computed from the mean Hs and Ht, not averaged over loci.
Measures SetLoci::OverLoci(double* meanHs, double* meanHt) const {
  double hs = 0, ht = 0, used = 0;
  for (const Part& p : parts_) {
    hs += p.hs;
    ht += p.ht;
    used += p.used;
  }
  if (meanHs != nullptr) *meanHs = used > 0 ? hs / used : kUndefined;
  if (meanHt != nullptr) *meanHt = used > 0 ? ht / used : kUndefined;
  return FromSums(hs, ht, used);
}

Measures SetLoci::Replicate(const LocusBootstrap& boot, int r) const {
  const std::int32_t* drawn = boot.Replicate(r);
  double hs = 0, ht = 0, used = 0;
  for (int d = 0; d < boot.loci(); ++d) {
    const std::size_t l = static_cast<std::size_t>(drawn[d]);
    hs += parts_[l].hs;
    ht += parts_[l].ht;
    // A locus drawn twice counts twice and an unused one adds 0, so the divisor varies: draws 0,
    // 0, 2 with locus 2 unused divide by 2.
    used += parts_[l].used;
  }
  return FromSums(hs, ht, used);
}

Intervals IntervalsOf(const SetLoci& set, const LocusBootstrap& boot) {
  const std::size_t n = static_cast<std::size_t>(boot.replicates());
  std::vector<double> d(n), g(n), gpp(n);
  for (int r = 0; r < boot.replicates(); ++r) {
    const Measures m = set.Replicate(boot, r);
    d[static_cast<std::size_t>(r)] = m.jostD;
    g[static_cast<std::size_t>(r)] = m.gst;
    gpp[static_cast<std::size_t>(r)] = m.gpp;
  }
  return Intervals{PercentileInterval(std::move(d), 0.95), PercentileInterval(std::move(g), 0.95),
                   PercentileInterval(std::move(gpp), 0.95)};
}

}  // namespace diff
}  // namespace qvl
