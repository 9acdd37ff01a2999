// Drawing of one reassignment of two populations' slots (MakeMix2) and the
// pool it draws from.
#include "fstat/pair_mix.h"

#include "numeric/randsci.h"

void PairPool::Fill(int d) {
  n_ = d > 0 ? d : 0;
  left_ = n_;
  tree_.assign(static_cast<std::size_t>(n_) + 1, 0);
  // Every slot present: node i covers (i - lowbit(i), i], so it counts lowbit(i).
  for (int i = 1; i <= n_; ++i) tree_[static_cast<std::size_t>(i)] = i & -i;
  topBit_ = 1;
  while (topBit_ * 2 <= n_) topBit_ *= 2;
}

int PairPool::At(int k) const {
  // Largest index whose prefix count is at most k; the entry is the next one.
  int pos = 0;
  int remaining = k;
  for (int step = topBit_; step > 0; step >>= 1) {
    const int next = pos + step;
    if (next <= n_ && tree_[static_cast<std::size_t>(next)] <= remaining) {
      pos = next;
      remaining -= tree_[static_cast<std::size_t>(next)];
    }
  }
  return pos;  // 0-based value = 1-based index pos + 1, minus one
}

void PairPool::Remove(int value) {
  for (int i = value + 1; i <= n_; i += i & -i) --tree_[static_cast<std::size_t>(i)];
  --left_;
}

void PairSlotMap::Create(int loci, const std::vector<int>& counts) {
  loci_ = loci > 0 ? loci : 0;
  pops_ = counts.size();
  counts_ = counts;
  offsets_.assign(static_cast<std::size_t>(loci_) * pops_, 0);
  std::size_t total = 0;
  for (int l = 0; l < loci_; ++l) {
    for (std::size_t q = 0; q < pops_; ++q) {
      offsets_[static_cast<std::size_t>(l) * pops_ + q] = total;
      total += static_cast<std::size_t>(counts_[q] > 0 ? counts_[q] : 0);
    }
  }
  data_.assign(total, 0);
  SetIdentity();
}

void PairSlotMap::SetIdentity() {
  for (int l = 0; l < loci_; ++l)
    for (std::size_t q = 0; q < pops_; ++q) {
      int* row = Row(l, static_cast<int>(q));
      for (int s = 0; s < counts_[q]; ++s) row[s] = s;
    }
}

int JackknifeCut(int n) {
  if (n <= 5) return 0;
  const double e = (n / 2) * 0.1;
  if (e < 1.0) return 2;
  if (e >= 80.0) return 158;
  return 2 * static_cast<int>(e);
}

namespace {

// Writes drawn pool entries into selA until n1 entries are taken, then into selB.
class SelectionWriter {
 public:
  SelectionWriter(int n1, int popA, int popB, PairSelection& selA, PairSelection& selB)
      : n1_(n1), popA_(popA), popB_(popB), selA_(selA), selB_(selB), dest_(n1 > 0 ? &selA : &selB) {}
  // Each entry names its own population: entries below n1 are slots of A,
  // the others slots of B (stored minus n1).
  void Put(int v) {
    const std::size_t at = static_cast<std::size_t>(pos_);
    if (v < n1_) {
      dest_->slot[at] = v;
      dest_->pop[at] = popA_;
    } else {
      dest_->slot[at] = v - n1_;
      dest_->pop[at] = popB_;
    }
    ++pos_;
    ++taken_;
    if (dest_ == &selA_ && taken_ == n1_) {
      dest_ = &selB_;
      pos_ = 0;
    }
  }

 private:
  int n1_;
  int popA_;
  int popB_;
  PairSelection& selA_;
  PairSelection& selB_;
  PairSelection* dest_;
  int pos_ = 0;
  int taken_ = 0;
};

void KeepOwnPlace(PairSelection& sel, int from, int to, int pop) {
  for (int k = from; k < to; ++k) {
    sel.slot[static_cast<std::size_t>(k)] = k;
    sel.pop[static_cast<std::size_t>(k)] = pop;
  }
}

}  // namespace

int MakeMix2(int permutation, int genotypes, int linked, int jackknife, int n1, int n2, int popA, int popB,
             PairSelection& selA, PairSelection& selB, PairPool& pool) {
  (void)linked;
  const int cut1 = jackknife ? JackknifeCut(n1) : 0;
  const int cut2 = jackknife ? JackknifeCut(n2) : 0;
  const int e1 = n1 - cut1;
  const int e2 = n2 - cut2;
  if (!permutation) {
    // No defined reassignment: every sample keeps its own slots.
    KeepOwnPlace(selA, 0, n1, popA);
    KeepOwnPlace(selB, 0, n2, popB);
    return 0;
  }
  pool.Fill(e1 + e2);
  SelectionWriter writer(e1, popA, popB, selA, selB);
  if (genotypes) {
    while (pool.size() > 0) {
      const int half = pool.size() / 2;
      int r = static_cast<int>(random2(static_cast<float>(half)));
      if (r >= half) r = half - 1;
      if (half == 0) {
        // A single slot left (an odd slot count): it is taken alone.
        const int v = pool.At(0);
        pool.Remove(v);
        writer.Put(v);
        continue;
      }
      const int v1 = pool.At(2 * r);
      const int v2 = pool.At(2 * r + 1);
      pool.Remove(v1);
      pool.Remove(v2);
      writer.Put(v1);
      writer.Put(v2);
    }
  } else {
    while (pool.size() > 0) {
      const int b = pool.size();
      int r = static_cast<int>(random2(static_cast<float>(b)));
      if (r >= b) r = b - 1;
      const int v = pool.At(r);
      pool.Remove(v);
      writer.Put(v);
    }
  }
  if (jackknife) {
    if (cut1 > 0) KeepOwnPlace(selA, e1, n1, popA);
    if (cut2 > 0) KeepOwnPlace(selB, e2, n2, popB);
  }
  return 0;
}
