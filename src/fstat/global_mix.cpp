// The pool of free positions and the random redistribution of chromosomes
// over all populations (global permutation test).
#include "fstat/global_mix.h"

#include "numeric/randsci.h"

void GlobalPool::Prepare(const std::vector<int>& c) {
  total_ = 0;
  for (int n : c) total_ += n > 0 ? n : 0;
  popOf_.assign(static_cast<std::size_t>(total_), 0);
  entryOf_.assign(static_cast<std::size_t>(total_), 0);
  std::size_t g = 0;
  for (std::size_t p = 0; p < c.size(); ++p) {
    for (int s = 0; s < c[p]; ++s, ++g) {
      popOf_[g] = static_cast<int>(p);
      entryOf_[g] = s;
    }
  }
  tree_.assign(static_cast<std::size_t>(total_) + 1, 0);
  topBit_ = 1;
  while (topBit_ * 2 <= total_) topBit_ *= 2;
  Fill();
}

void GlobalPool::Fill() {
  // Node i of a Fenwick tree over all-present bits covers lowbit(i) positions.
  for (int i = 1; i <= total_; ++i) tree_[static_cast<std::size_t>(i)] = i & -i;
  remaining_ = total_;
}

int GlobalPool::At(int j) const {
  int pos = 0;
  int rest = j + 1;
  for (int step = topBit_; step > 0; step >>= 1) {
    int next = pos + step;
    if (next <= total_ && tree_[static_cast<std::size_t>(next)] < rest) {
      pos = next;
      rest -= tree_[static_cast<std::size_t>(next)];
    }
  }
  return pos;  // the 1-based node pos + 1 holds the j-th present position
}

int GlobalPool::Take(int j) {
  int g = At(j);
  for (int i = g + 1; i <= total_; i += i & -i) --tree_[static_cast<std::size_t>(i)];
  --remaining_;
  return g;
}

int ConvertNum(int nPops, const std::vector<int>& c, int g, int& pop, int& entry) {
  if (g >= 0) {
    for (int p = 0; p < nPops && p < static_cast<int>(c.size()); ++p) {
      if (g < c[static_cast<std::size_t>(p)]) {
        pop = p;
        entry = g;
        return 0;
      }
      g -= c[static_cast<std::size_t>(p)];
    }
  }
  pop = -1;
  entry = -1;
  return 1;
}

namespace {

void Assign(std::vector<std::vector<int>>& srcEntry, std::vector<std::vector<int>>& srcPop,
            int destPop, int destEntry, int sourcePop, int sourceEntry) {
  srcEntry[static_cast<std::size_t>(destPop)][static_cast<std::size_t>(destEntry)] = sourceEntry;
  srcPop[static_cast<std::size_t>(destPop)][static_cast<std::size_t>(destEntry)] = sourcePop;
}

}  // namespace

int MakeMixGlobal(int nPops, std::vector<std::vector<int>>& srcEntry,
                  std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, int total,
                  GlobalPool& pool, int genotypes) {
  if (pool.Total() != total) pool.Prepare(c);
  // Pairs can move only when every population consists of whole
  // individuals; otherwise single chromosomes move.
  int unit = genotypes ? 2 : 1;
  for (int p = 0; p < nPops && unit == 2; ++p)
    if (c[static_cast<std::size_t>(p)] % 2 != 0) unit = 1;
  pool.Fill();
  int n = total;
  while (n > unit) {
    int j = static_cast<int>(random2(static_cast<float>(n)));
    if (j >= n) j = n - 1;  // single-precision rounding may reach n
    int g = pool.At(j);
    int sp = pool.PopOf(g);
    int se = pool.EntryOf(g);
    int dp = pool.PopOf(n - 1);  // the highest position still free
    int de = pool.EntryOf(n - 1);
    if (unit == 1) {
      Assign(srcEntry, srcPop, dp, de, sp, se);
    } else if (j % 2 == 1) {
      // Second chromosome of an individual drawn: it and its partner below.
      Assign(srcEntry, srcPop, dp, de, sp, se);
      Assign(srcEntry, srcPop, dp, de - 1, sp, se - 1);
      --j;
    } else {
      Assign(srcEntry, srcPop, dp, de, sp, se + 1);
      Assign(srcEntry, srcPop, dp, de - 1, sp, se);
    }
    for (int u = 0; u < unit; ++u) pool.Take(j);
    n -= unit;
  }
  // The entries left fill the lowest destination positions, in order.
  for (int k = 0; k < n; ++k) {
    int g = pool.At(k);
    Assign(srcEntry, srcPop, pool.PopOf(k), pool.EntryOf(k), pool.PopOf(g), pool.EntryOf(g));
  }
  return 0;
}
