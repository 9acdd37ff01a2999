#include "fstat/pair_fast.h"

#include <algorithm>

namespace pair_fast {

namespace {
// Row of `size` in a counter sorted ascending by size; -1 when absent.
int SortedRow(const AllelCount& pooled, int size) {
  int lo = 0;
  int hi = pooled.numAlleles - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int v = pooled.alleles[static_cast<std::size_t>(mid)].size;
    if (v == size) return mid;
    if (v < size)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Not sorted after all: fall back to the counter's own search.
  return pooled.GetAllelNummer(size) - 1;
}
}  // namespace

void PairFastEstimator::Setup(const Datensatz& data, const CounterTable& popCounts, int loci,
                              std::uint32_t fstFlags, double undefined) {
  choice_ = qvl::fst::HetChoiceFromFlags(fstFlags);
  undefined_ = undefined;
  loci_ = loci > 0 ? loci : 0;
  pops_ = data.GetPopAnzahl();
  slots_.assign(static_cast<std::size_t>(pops_), 0);
  maxSlots_ = 0;
  if (data.GetLociAnzahl() >= 1) {
    for (int q = 0; q < pops_; ++q) {
      const int n = data.GetAnzDatenChromosome(q + 1);
      slots_[static_cast<std::size_t>(q)] = n > 0 ? n : 0;
      maxSlots_ = std::max(maxSlots_, slots_[static_cast<std::size_t>(q)]);
    }
  }
  offsets_.assign(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(pops_), 0);
  std::size_t total = 0;
  for (int l = 0; l < loci_; ++l)
    for (int q = 0; q < pops_; ++q) {
      offsets_[Index(l, q)] = total;
      total += static_cast<std::size_t>(slots_[static_cast<std::size_t>(q)]);
    }
  base_.assign(total, -1);
  typed_.assign(offsets_.size(), 0);
  int maxAlleles = 1;
  for (int l = 0; l < loci_; ++l) {
    const LociObj& locus = data.Locus(l + 1);
    const AllelCount& pooled = popCounts[0][static_cast<std::size_t>(l)];
    maxAlleles = std::max(maxAlleles, pooled.numAlleles);
    for (int q = 0; q < pops_; ++q) {
      int* row = base_.data() + offsets_[Index(l, q)];
      const int used = locus.GetAnzDatenChromosome(q + 1);
      for (int k = 0; k < slots_[static_cast<std::size_t>(q)] && k < used; ++k) {
        const int size = locus.GetDataChromosom(q + 1, k);
        if (size < 0) continue;
        const int idx = SortedRow(pooled, size);
        if (idx < 0) continue;
        row[k] = (idx << 1) | (locus.isHaploid(q + 1, k) ? 1 : 0);
      }
      const std::size_t pr = static_cast<std::size_t>(q + 1);
      typed_[Index(l, q)] = popCounts.size() > pr && popCounts[pr][static_cast<std::size_t>(l)].numCopies > 0;
    }
  }
  count1_.assign(static_cast<std::size_t>(maxAlleles), 0);
  count2_.assign(static_cast<std::size_t>(maxAlleles), 0);

  // Alleles each pair can hold at each locus, ascending.
  const int pairs = pops_ * (pops_ - 1) / 2;
  unionStart_.assign(static_cast<std::size_t>(pairs) * static_cast<std::size_t>(loci_) + 1, 0);
  unionData_.clear();
  std::vector<char> mark(static_cast<std::size_t>(maxAlleles), 0);
  for (int a = 0; a < pops_ - 1; ++a) {
    for (int b = a + 1; b < pops_; ++b) {
      const std::size_t pair = static_cast<std::size_t>(ConvertPoptoPoint(a, b, pops_));
      for (int l = 0; l < loci_; ++l) {
        unionStart_[pair * static_cast<std::size_t>(loci_) + static_cast<std::size_t>(l)] = unionData_.size();
        const int* pa = base_.data() + offsets_[Index(l, a)];
        const int* pb = base_.data() + offsets_[Index(l, b)];
        for (int k = 0; k < slots_[static_cast<std::size_t>(a)]; ++k)
          if (pa[k] >= 0) mark[static_cast<std::size_t>(pa[k] >> 1)] = 1;
        for (int k = 0; k < slots_[static_cast<std::size_t>(b)]; ++k)
          if (pb[k] >= 0) mark[static_cast<std::size_t>(pb[k] >> 1)] = 1;
        for (int u = 0; u < maxAlleles; ++u)
          if (mark[static_cast<std::size_t>(u)]) {
            unionData_.push_back(u);
            mark[static_cast<std::size_t>(u)] = 0;
          }
      }
    }
  }
  unionStart_.back() = unionData_.size();
  // Pairs are laid out consecutively, so the start of the next entry ends each list.
  UseData();
}

void PairFastEstimator::UseData() { current_ = base_; }

void PairFastEstimator::UseSlotMap(const PairSlotMap& map) {
  current_.resize(base_.size());
  for (int l = 0; l < loci_; ++l)
    for (int q = 0; q < pops_; ++q) {
      const std::size_t off = offsets_[Index(l, q)];
      const int* src = map.Row(l, q);
      const int n = std::min(slots_[static_cast<std::size_t>(q)], map.Count(q));
      for (int k = 0; k < n; ++k) {
        const int s = src[k];
        current_[off + static_cast<std::size_t>(k)] =
            (s >= 0 && s < slots_[static_cast<std::size_t>(q)]) ? base_[off + static_cast<std::size_t>(s)] : -1;
      }
    }
}

const std::int32_t* PairFastEstimator::Union(int locus, int popA, int popB, int& length) const {
  const int a = std::min(popA, popB);
  const int b = std::max(popA, popB);
  const std::size_t at = static_cast<std::size_t>(ConvertPoptoPoint(a, b, pops_)) * static_cast<std::size_t>(loci_) +
                         static_cast<std::size_t>(locus);
  length = static_cast<int>(unionStart_[at + 1] - unionStart_[at]);
  return unionData_.data() + unionStart_[at];
}

qvl::fst::LocusComponents PairFastEstimator::Locus(int locus, int popA, int popB, const qvl::fst::SampleSummary& s1,
                                                   const qvl::fst::SampleSummary& s2) {
  using namespace qvl::fst;
  int length = 0;
  const std::int32_t* u = Union(locus, popA, popB, length);
  int* c1 = count1_.data();
  int* c2 = count2_.data();
  double h1;
  double h2;
  if (UseExpected(choice_, s1, s2)) {
    double sq1 = 0.0;
    double sq2 = 0.0;
    for (int i = 0; i < length; ++i) {
      if (s1.copies > 0) sq1 += SquaredFrequency(c1[u[i]], s1.copies);
      if (s2.copies > 0) sq2 += SquaredFrequency(c2[u[i]], s2.copies);
    }
    h1 = HetExpected(s1, sq1);
    h2 = HetExpected(s2, sq2);
  } else {
    h1 = HetObserved(s1);
    h2 = HetObserved(s2);
  }
  const LocusComponents lc = WcLocus(s1, s2, h1, h2, s1.copies > 0 || s2.copies > 0, [&](auto&& visit) {
    for (int i = 0; i < length; ++i) visit(c1[u[i]], c2[u[i]]);
  });
  for (int i = 0; i < length; ++i) {
    c1[u[i]] = 0;
    c2[u[i]] = 0;
  }
  return lc;
}

qvl::fst::PairResult PairFastEstimator::Own(int popA, int popB) {
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  const int n1 = slots_[static_cast<std::size_t>(popA)];
  const int n2 = slots_[static_cast<std::size_t>(popB)];
  for (int l = 0; l < loci_; ++l) {
    if (!BothTyped(l, popA, popB)) continue;
    const int* rowA = Codes(l, popA);
    const int* rowB = Codes(l, popB);
    const qvl::fst::SampleSummary s1 = Summarise(n1, [&](int k) { return rowA[k]; }, count1_.data());
    const qvl::fst::SampleSummary s2 = Summarise(n2, [&](int k) { return rowB[k]; }, count2_.data());
    const qvl::fst::LocusComponents lc = Locus(l, popA, popB, s1, s2);
    if (lc.defined) {
      sumA += lc.a;
      sumB += lc.b;
      sumC += lc.c;
    }
  }
  return qvl::fst::PairFromSums(sumA, sumB, sumC, loci_, undefined_);
}

}  // namespace pair_fast
