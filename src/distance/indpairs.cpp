// Pair sums of the individual distances.
#include "distance/indpairs.h"

#include <cmath>

namespace qvl {
namespace dist {

namespace {

// The running sums of one pair over the draws of a replicate.
struct PairAccum {
  double n = 0;               // eligible loci
  double sS = 0, sA = 0, sU = 0, sK = 0, sQ = 0, sC = 0;
  double nMeans = 0, sDad = 0, sDmu = 0;
  double nDs = 0, sJxy = 0, sJx = 0, sJy = 0;
};

void Store(const SlotLayout& layout, PairTables& tables, int i, int j, const PairAccum& a) {
  const int* s = layout.slot;
  if (layout.enabled[kDps]) {
    tables.Sum(s[kDps], i, j) += a.sS;
    tables.Count(s[kDps], i, j) += a.n;
  }
  if (layout.enabled[kDfs]) {
    tables.Sum(s[kDfs], i, j) += a.sA;
    tables.Count(s[kDfs], i, j) += a.sU;
  }
  if (layout.enabled[kDad]) {
    tables.Sum(s[kDad], i, j) += a.sDad;
    tables.Count(s[kDad], i, j) += a.nMeans;
  }
  if (layout.enabled[kDkf]) {
    tables.Sum(s[kDkf], i, j) += a.sK;
    tables.Count(s[kDkf], i, j) += a.n;
  }
  if (layout.enabled[kDmu]) {
    tables.Sum(s[kDmu], i, j) += a.sDmu;
    tables.Count(s[kDmu], i, j) += a.nMeans;
  }
  if (layout.enabled[kD1]) {  // for individuals D1 has no variance terms: it equals Dmu
    tables.Sum(s[kD1], i, j) += a.sDmu;
    tables.Count(s[kD1], i, j) += a.nMeans;
  }
  if (layout.enabled[kDc]) {
    tables.Sum(s[kDc], i, j) += a.sC;
    tables.Count(s[kDc], i, j) += a.n;
    tables.Sum(s[kDa], i, j) += a.sQ;
  }
  if (layout.enabled[kDs]) {
    tables.Sum(s[kDs], i, j) += a.sJxy;
    tables.Count(s[kDs], i, j) += a.nDs;
    tables.Sum(s[kDs] + 1, i, j) += a.sJx;
    tables.Count(s[kDs] + 1, i, j) += a.sJy;
  }
}

// One pair over the drawn loci, from the compact profiles. The sums of at
// most two shared alleles do not depend on their order, so this equals the
// walk over the pooled list.
void PairFromProfiles(const IndProfiles& profiles, int t, int u, const std::vector<int>& draws, PairAccum& acc) {
  for (const int l : draws) {
    const IndProfile& a = profiles.At(t, l);
    const IndProfile& b = profiles.At(u, l);
    if (!(a.typed & b.typed)) continue;
    double S = 0, K = 0, Q = 0, A = 0;
    for (int ia = 0; ia < a.mapped; ++ia) {
      for (int ib = 0; ib < b.mapped; ++ib) {
        if (a.idx[ia] != b.idx[ib]) continue;
        const double xa = a.x[ia], xb = b.x[ib];
        S += xa < xb ? xa : xb;
        A += 1.0;
        const double p = xa * xb;
        K += p;
        Q += std::sqrt(p);
      }
    }
    acc.n += 1.0;
    acc.sS += S;
    acc.sA += A;
    acc.sU += (a.mapped + b.mapped) - A;
    acc.sK += K;
    acc.sQ += Q;
    const double oneMinusQ = 1.0 - Q;
    acc.sC += oneMinusQ > 0.0 ? std::sqrt(2.0 * oneMinusQ) : 0.0;
    if (a.mean > -1 && b.mean > -1) {
      const double diff = a.mean - b.mean;
      acc.nMeans += 1.0;
      acc.sDad += std::fabs(diff);
      acc.sDmu += diff * diff;
    }
    if (a.dsOk & b.dsOk) {
      acc.nDs += 1.0;
      acc.sJxy += K;
      acc.sJx += a.jxp;
      acc.sJy += b.jxp;
    }
  }
}

}  // namespace

bool IndProfiles::Build(const CounterTable& individuals, const CounterRow& pooled) {
  loci_ = static_cast<int>(pooled.size());
  profiles_.assign(individuals.size() * pooled.size(), IndProfile());
  for (std::size_t t = 0; t < individuals.size(); ++t) {
    const CounterRow& row = individuals[t];
    if (row.size() != pooled.size()) return false;
    for (int l = 0; l < loci_; ++l) {
      const AllelCount& c = row[static_cast<std::size_t>(l)];
      IndProfile& p = profiles_[t * pooled.size() + static_cast<std::size_t>(l)];
      if (c.numAlleles < 1) continue;
      if (c.numAlleles > 2 || c.numCopies > 2) return false;
      p.typed = 1;
      double jx = 0;
      for (int r = 0; r < c.numAlleles; ++r) {
        const int row1 = pooled[static_cast<std::size_t>(l)].GetAllelNummer(c.alleles[static_cast<std::size_t>(r)].size);
        if (row1 == 0) continue;  // an allele outside the pooled list takes no part in the walk
        const double x = static_cast<double>(c.GetFrequenz(r));
        if (static_cast<double>(static_cast<float>(x)) != x) return false;
        p.idx[p.mapped] = row1 - 1;
        p.x[p.mapped] = static_cast<float>(x);
        ++p.mapped;
        jx += x * x;
      }
      if (p.mapped == 2 && p.idx[0] > p.idx[1]) {
        std::swap(p.idx[0], p.idx[1]);
        std::swap(p.x[0], p.x[1]);
      }
      const double N = c.numCopies;
      if (N > 1) {
        const double jxp = (N * jx - 1.0) / (N - 1.0);
        if (static_cast<double>(static_cast<float>(jxp)) != jxp) return false;
        p.dsOk = 1;
        p.jxp = static_cast<float>(jxp);
      }
      p.mean = SampleMean(c);
    }
  }
  return true;
}

void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws,
                               const IndProfiles* profiles) {
  const int n = static_cast<int>(individuals.size());
  for (int t = 0; t + 1 < n; ++t) {
    for (int u = t + 1; u < n; ++u) {
      if (profiles != nullptr) {
        PairAccum acc;
        PairFromProfiles(*profiles, t, u, draws, acc);
        Store(layout, tables, t, u, acc);
        continue;
      }
      for (const int l : draws) {
        const std::size_t li = static_cast<std::size_t>(l);
        const PairTerms terms = IndPairTerms(individuals[static_cast<std::size_t>(t)][li],
                                             individuals[static_cast<std::size_t>(u)][li], pooled[li]);
        Accumulate(layout, tables, t, u, terms);
      }
    }
  }
}

}  // namespace dist
}  // namespace qvl
