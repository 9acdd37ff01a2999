// Per-locus terms and matrix entries of the nine distance measures.
#include "distance/measures.h"

#include <climits>
#include <cmath>
#include <new>
#include <string>

#include "output/ausgabe.h"
#include "output/memorylimit.h"

#include "core/settings.h"

namespace qvl {
namespace dist {

namespace {

// Rows are indexed directly by the Measure enum, so their order must stay the same as the enum's.
// Dc and Da carry the same selecting bit and are therefore enabled together, which SlotLayout and
// Accumulate rely on. Measures that are not similarity-based repeat the same text in both value
// columns.
const MeasureInfo kInfo[kMeasureCount] = {
    {DF_DPS, "POSA", true, "Proportion of shared alleles distance (Dps)", "1 \u2212 Ps", "\u2212ln Ps"},
    {DF_DFS, "FSS", true, "Fuzzy set distance (Dfs)", "1 \u2212 \u03a3A/\u03a3U (shared over present alleles)",
     "\u2212ln(\u03a3A/\u03a3U) (shared over present alleles)"},
    {DF_DAD, "ADA", false, "Absolute difference of mean allele sizes (Dad)", "in repeat units", "in repeat units"},
    {DF_DKF, "KSC", true, "Kinship coefficient distance (Dkf)", "1 \u2212 K", "\u2212ln K"},
    {DF_DMU, "DMS", false, "Delta mu squared (Dmu)", "(\u03b4\u03bc)\u00b2 in repeat units\u00b2",
     "(\u03b4\u03bc)\u00b2 in repeat units\u00b2"},
    {DF_D1, "ASD", false, "Average squared difference (D1)", "in repeat units\u00b2", "in repeat units\u00b2"},
    {DF_DC_DA, "CAS", false, "Chord distance of Cavalli-Sforza and Edwards (Dc)", "(2/\u03c0)\u221a(2(1 \u2212 Q))",
     "(2/\u03c0)\u221a(2(1 \u2212 Q))"},
    {DF_DC_DA, "DAN", false, "Nei's DA distance (Da, 1983)", "1 \u2212 mean Q", "1 \u2212 mean Q"},
    {DF_DS, "DSG", true, "Nei's standard distance (Ds, small-sample corrected)", "1 \u2212 I", "\u2212ln I"},
};

}  // namespace

const MeasureInfo& Info(int m) { return kInfo[m]; }

std::string Title(int m, bool ln) {
  return std::string(kInfo[m].name) + ", " + (ln ? kInfo[m].valueLn : kInfo[m].value);
}

double SampleMean(const AllelCount& c) { return static_cast<double>(c.CalcMean()); }

double SampleVariance(const AllelCount& c) {
  if (c.isHaploid() && c.rdDone > 0) return c.rdSumVar / c.rdDone;
  return static_cast<double>(c.CalcVar(c.CalcMean()));
}

int RepeatDivisor(int repeatUnit) { return repeatUnit <= 0 ? 1 : repeatUnit; }

namespace {

// Dad, Dmu and D1 of a population pair from means and variances.
void MeansTerms(double mi, double mj, double vi, double vj, int repeat, PairTerms& t) {
  const double r = RepeatDivisor(repeat);
  // A mean of -1 marks an undefined one. Returning here leaves meansOk and d1Ok false, so the
  // locus enters neither the sums nor the counts of Dad, Dmu and D1. The negated test also rejects
  // NaN.
  if (!(mi > -1 && mj > -1)) return;
  const double diff = mi - mj;
  t.meansOk = true;
  t.dad = std::fabs(diff) / r;
  // Squared quantities are divided by the repeat unit squared. Means 12 and 8 with repeat 2 give
  // dad = 4 / 2 = 2 and dmu = 16 / 4 = 4; with variances 2 and 4, d1 = (16 + 6) / 4 = 5.5.
  t.dmu = diff * diff / (r * r);
  // A variance that cannot be computed (a sample of weight 2) leaves D1
  // undefined instead of entering -1 as a variance.
  if (vi >= 0 && vj >= 0) {
    t.d1Ok = true;
    t.d1 = (diff * diff + vi + vj) / (r * r);
  }
}

// Chord term and Nei's corrected homozygosities, from the walked sums.
void FinishTerms(double Ni, double Nj, PairTerms& t) {
  // Rounding can carry Q of two identical samples just above 1.
  const double oneMinusQ = 1.0 - t.Q;
  t.chord = oneMinusQ > 0.0 ? std::sqrt(2.0 * oneMinusQ) : 0.0;
  // The correction divides by N - 1, so a single copy has no value. With N = 2, a heterozygote (Jx
  // = 0.5) gives (2 * 0.5 - 1) / 1 = 0 and a homozygote (Jx = 1) gives 1.
  if (Ni > 1 && Nj > 1) {
    t.dsOk = true;
    t.Jxp = (Ni * t.Jx - 1.0) / (Ni - 1.0);
    t.Jyp = (Nj * t.Jy - 1.0) / (Nj - 1.0);
  }
}

// One allele of the walk, present in i, in j or in both.
void AddAllele(bool inI, double xi, bool inJ, double xj, PairTerms& t) {
  // U grows on every call, so callers must pass only alleles present in at least one of the
  // samples. Frequencies 0.5 and 0.25 of a shared allele add 0.25 to S, 0.125 to K and about 0.354
  // to Q.
  t.U += 1.0;
  if (inI) t.Jx += xi * xi;
  if (inJ) t.Jy += xj * xj;
  if (inI && inJ) {
    t.S += xi < xj ? xi : xj;
    t.A += 1.0;
    const double p = xi * xj;
    t.K += p;
    t.Q += std::sqrt(p);
  }
}

// The allele walk shared by populations and individuals: every allele of
// the pooled list, in list order, looked up in both samples.
void WalkAlleles(const AllelCount& ci, const AllelCount& cj, const AllelCount& pooled, PairTerms& t) {
  // Only alleles of the pooled list are visited; one that a sample holds but the list lacks would
  // contribute nothing.
  for (int r = 0; r < pooled.numAlleles; ++r) {
    const int size = pooled.alleles[static_cast<std::size_t>(r)].size;
    // The lookup is by allele size and yields a 1-based number, with 0 for absent, hence the ni -
    // 1 and nj - 1 below.
    const int ni = ci.GetAllelNummer(size);
    const int nj = cj.GetAllelNummer(size);
    if (ni == 0 && nj == 0) continue;
    const double xi = ni != 0 ? static_cast<double>(ci.GetFrequenz(ni - 1)) : 0.0;
    const double xj = nj != 0 ? static_cast<double>(cj.GetFrequenz(nj - 1)) : 0.0;
    AddAllele(ni != 0, xi, nj != 0, xj, t);
  }
}

}  // namespace

PairTerms PopPairTerms(const AllelCount& ci, const AllelCount& cj, const AllelCount& pooled, int repeat) {
  PairTerms t;
  if (ci.numAlleles < 1 || cj.numAlleles < 1) return t;
  t.eligible = true;
  WalkAlleles(ci, cj, pooled, t);
  MeansTerms(SampleMean(ci), SampleMean(cj), SampleVariance(ci), SampleVariance(cj), repeat, t);
  // Must come after the walk, because the chord needs the complete Q and the corrected
  // homozygosities need the complete Jx and Jy.
  FinishTerms(ci.numCopies, cj.numCopies, t);
  return t;
}

SampleProfile MakeProfile(const AllelCount& c, const AllelCount& pooled) {
  SampleProfile p;
  p.typed = c.numAlleles >= 1;
  if (!p.typed) return p;
  // Resolves the size lookups once per sample, so that comparing pairs needs none. Rows are
  // appended in ascending order, which the merge in PopPairTerms depends on.
  for (int r = 0; r < pooled.numAlleles; ++r) {
    const int n = c.GetAllelNummer(pooled.alleles[static_cast<std::size_t>(r)].size);
    if (n != 0) p.alleles.emplace_back(r, static_cast<double>(c.GetFrequenz(n - 1)));
  }
  p.mean = SampleMean(c);
  p.variance = SampleVariance(c);
  p.copies = c.numCopies;
  return p;
}

PairTerms PopPairTerms(const SampleProfile& pi, const SampleProfile& pj, int repeat) {
  PairTerms t;
  if (!pi.typed || !pj.typed) return t;
  t.eligible = true;
  // Merge of the two lists: the alleles present in either, in pooled-list
  // order, as the walk over the pooled list meets them.
  std::size_t a = 0, b = 0;
  while (a < pi.alleles.size() || b < pj.alleles.size()) {
    // An exhausted list reports INT_MAX, so the other list's row is smaller and gets consumed.
    // Rows {0, 2} against {2, 5} run as 0 alone, 2 shared, 5 alone, giving U = 3 and A = 1.
    const int ra = a < pi.alleles.size() ? pi.alleles[a].first : INT_MAX;
    const int rb = b < pj.alleles.size() ? pj.alleles[b].first : INT_MAX;
    if (ra == rb) {
      AddAllele(true, pi.alleles[a++].second, true, pj.alleles[b++].second, t);
    } else if (ra < rb) {
      AddAllele(true, pi.alleles[a++].second, false, 0.0, t);
    } else {
      AddAllele(false, 0.0, true, pj.alleles[b++].second, t);
    }
  }
  MeansTerms(pi.mean, pj.mean, pi.variance, pj.variance, repeat, t);
  FinishTerms(pi.copies, pj.copies, t);
  return t;
}

PairTerms IndPairTerms(const AllelCount& ct, const AllelCount& cu, const AllelCount& pooled) {
  PairTerms t;
  if (ct.numAlleles < 1 || cu.numAlleles < 1) return t;
  t.eligible = true;
  WalkAlleles(ct, cu, pooled, t);
  const double mt = SampleMean(ct), mu = SampleMean(cu);
  if (mt > -1 && mu > -1) {
    const double diff = mt - mu;
    t.meansOk = true;
    t.dad = std::fabs(diff);
    t.dmu = diff * diff;
    t.d1Ok = true;
    // With no variances to add, D1 equals the squared mean difference; it is still set so that
    // Accumulate can treat individuals and populations alike.
    t.d1 = t.dmu;
  }
  FinishTerms(ct.numCopies, cu.numCopies, t);
  return t;
}

std::optional<double> PerLocusValue(int m, const PairTerms& t, bool lnTransform) {
  if (!t.eligible) return std::nullopt;
  // A similarity of 0.25 gives 0.75, or about 1.386 with -ln. A similarity of 0 under -ln yields
  // infinity here; the substitute infiniteDistance applies only to matrix entries.
  auto sim = [lnTransform](double s) { return lnTransform ? -std::log(s) : 1.0 - s; };
  switch (m) {
    case kDps: return sim(t.S);
    case kDfs: return sim(t.A / t.U);
    case kDad: return t.meansOk ? std::optional<double>(t.dad) : std::nullopt;
    case kDkf: return sim(t.K);
    case kDmu: return t.meansOk ? std::optional<double>(t.dmu) : std::nullopt;
    case kD1: return t.d1Ok ? std::optional<double>(t.d1) : std::nullopt;
    case kDc: return 2.0 / kPi * t.chord;
    case kDa: return 1.0 - t.Q;
    case kDs: {
      const double den = t.Jxp * t.Jyp;
      // The product is zero when, for example, one individual is a heterozygote, since its
      // corrected homozygosity is 0; the quotient is then undefined.
      if (!t.dsOk || !(den > 0)) return std::nullopt;
      return sim(t.K / std::sqrt(den));
    }
    default: return std::nullopt;
  }
}

SlotLayout::SlotLayout(std::uint32_t flags) {
  // Slots are handed out in enum order, so Dc already has its slot when Da is reached. With only
  // the Dc/Da and Ds bits set, Dc gets 0, Da 1, Ds 2 and 3, and slots ends at 4.
  for (int m = 0; m < kMeasureCount; ++m) {
    enabled[m] = (flags & kInfo[m].bit) != 0;
    slot[m] = -1;
    if (!enabled[m]) continue;
    if (m == kDa) {
      slot[m] = slot[kDc] + 1;  // Dc and Da share one bit and two consecutive slots
      slots += 1;
      continue;
    }
    slot[m] = slots;
    slots += (m == kDs) ? 2 : 1;
  }
}

double PairTables::BytesFor(int slots, int n) {
  // Computed in double so that large products cannot overflow an integer. Ten slots and 1000
  // samples need 2 * 10 * 1000 * 1000 * 8 = 160,000,000 bytes.
  return 2.0 * static_cast<double>(slots) * static_cast<double>(n) * static_cast<double>(n) *
         static_cast<double>(sizeof(double));
}

int PairTables::Allocate(int slots, int n, double alsoHeld) {
  // Swapping with an empty vector gives the old storage back before the new tables are requested;
  // clear() would keep the capacity.
  std::vector<double>().swap(sums_);
  std::vector<double>().swap(counts_);
  n_ = 0;
  const std::size_t cells = static_cast<std::size_t>(slots) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // Two tables of doubles; checked before allocating, so that a data set too
  // large for them skips the run with a message instead of ending the program.
  const double bytes = BytesFor(slots, n) + alsoHeld;
  if (!FitsMemoryLimit(bytes, ("The distance tables of " + std::to_string(n) + " samples").c_str())) return -1;
  n_ = n;
  try {
    sums_.assign(cells, 0.0);
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    n_ = 0;
    return -1;
  }
  try {
    counts_.assign(cells, 0.0);
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    // Releases the first table as well, so a failed call holds no memory and size() is 0.
    std::vector<double>().swap(sums_);
    n_ = 0;
    return -2;
  }
  return 0;
}

void PairTables::Clear() {
  // Zeroes the cells but keeps the allocation, so the tables can be reused.
  for (double& v : sums_) v = 0.0;
  for (double& v : counts_) v = 0.0;
}

void Accumulate(const SlotLayout& layout, PairTables& tables, int i, int j, const PairTerms& t) {
  if (!t.eligible) return;
  const int* s = layout.slot;
  if (layout.enabled[kDps]) {
    tables.Sum(s[kDps], i, j) += t.S;
    tables.Count(s[kDps], i, j) += 1.0;
  }
  if (layout.enabled[kDfs]) {
    tables.Sum(s[kDfs], i, j) += t.A;
    // The count cell collects U rather than loci, making the entry a ratio of sums: loci with A/U
    // of 1/2 and 3/4 give 4/6, not the mean 0.625.
    tables.Count(s[kDfs], i, j) += t.U;
  }
  if (layout.enabled[kDad] && t.meansOk) {
    tables.Sum(s[kDad], i, j) += t.dad;
    tables.Count(s[kDad], i, j) += 1.0;
  }
  if (layout.enabled[kDkf]) {
    tables.Sum(s[kDkf], i, j) += t.K;
    tables.Count(s[kDkf], i, j) += 1.0;
  }
  if (layout.enabled[kDmu] && t.meansOk) {
    tables.Sum(s[kDmu], i, j) += t.dmu;
    tables.Count(s[kDmu], i, j) += 1.0;
  }
  if (layout.enabled[kD1] && t.d1Ok) {
    tables.Sum(s[kD1], i, j) += t.d1;
    tables.Count(s[kD1], i, j) += 1.0;
  }
  if (layout.enabled[kDc]) {
    tables.Sum(s[kDc], i, j) += t.chord;
    tables.Count(s[kDc], i, j) += 1.0;
    // Da adds no count of its own; MatrixEntry divides by the loci counted in Dc's slot.
    tables.Sum(s[kDa], i, j) += t.Q;
  }
  if (layout.enabled[kDs] && t.dsOk) {
    // K is summed again apart from Dkf, because Ds takes in only loci where both samples have more
    // than one copy.
    tables.Sum(s[kDs], i, j) += t.K;
    tables.Count(s[kDs], i, j) += 1.0;
    tables.Sum(s[kDs] + 1, i, j) += t.Jxp;
    // This count cell holds the running sum of Jyp, not a number of loci; the loci are counted in
    // the first Ds slot.
    tables.Count(s[kDs] + 1, i, j) += t.Jyp;
  }
}

double SimilarityEntry(double num, double den, bool lnTransform, double undefinedValue, double infiniteDistance) {
  if (den == 0) return undefinedValue;
  if (lnTransform) {
    // Tested before the logarithm, which would be infinite at zero. For num = 3 and den = 4 the
    // results are 0.25, or about 0.288 with -ln.
    if (num == 0) return infiniteDistance;
    return -std::log(num / den);
  }
  return 1.0 - num / den;
}

double DsEntry(double sumJxy, double sumJx, double sumJy, double count, bool lnTransform, double undefinedValue,
               double infiniteDistance) {
  if (count == 0) return undefinedValue;
  // The sums need no division by the number of loci, because that factor cancels between sumJxy
  // and the square root of the product.
  const double den = sumJx * sumJy;
  if (!(den > 0)) return undefinedValue;
  if (lnTransform) {
    if (sumJxy == 0) return infiniteDistance;
    return -std::log(sumJxy / std::sqrt(den));
  }
  return 1.0 - sumJxy / std::sqrt(den);
}

double MatrixEntry(int m, const SlotLayout& layout, const PairTables& tables, int i, int j, bool lnTransform,
                   double undefinedValue, double infiniteDistance) {
  const int s = layout.slot[m];
  switch (m) {
    case kDps:
    case kDfs:
    case kDkf:
      return SimilarityEntry(tables.Sum(s, i, j), tables.Count(s, i, j), lnTransform, undefinedValue, infiniteDistance);
    case kDad:
    case kDmu:
    case kD1: {
      const double n = tables.Count(s, i, j);
      return n == 0 ? undefinedValue : tables.Sum(s, i, j) / n;
    }
    case kDc: {
      const double n = tables.Count(s, i, j);
      return n == 0 ? undefinedValue : 2.0 / kPi * tables.Sum(s, i, j) / n;
    }
    case kDa: {
      // Reads the count from Dc's slot, the one place where the loci of both measures are counted.
      const double n = tables.Count(layout.slot[kDc], i, j);
      return n == 0 ? undefinedValue : 1.0 - tables.Sum(s, i, j) / n;
    }
    case kDs:
      return DsEntry(tables.Sum(s, i, j), tables.Sum(s + 1, i, j), tables.Count(s + 1, i, j), tables.Count(s, i, j),
                     lnTransform, undefinedValue, infiniteDistance);
    default: return undefinedValue;
  }
}

std::function<double(int, int)> MatrixEntries(int m, const SlotLayout& layout, const PairTables& tables,
                                              bool lnTransform, double undefinedValue, double infiniteDistance) {
  // The scalar arguments are copied into the closure, while layout and tables are held by
  // reference, so later changes to the tables show in the entries.
  return [=, &layout, &tables](int r, int c) {
    if (r == c) return 0.0;
    // Only cells with i < j are filled, so a position below the diagonal is mirrored: (5, 2) reads
    // the pair (2, 5).
    const int i = r < c ? r : c, j = r < c ? c : r;
    return MatrixEntry(m, layout, tables, i, j, lnTransform, undefinedValue, infiniteDistance);
  };
}

}  // namespace dist
}  // namespace qvl
