// The pool of free positions and the random redistribution of chromosomes
// over all populations (global permutation test).
#include "fstat/global_mix.h"

#include "numeric/randsci.h"

void GlobalPool::Prepare(const std::vector<int>& c) {
  total_ = 0;
  for (int n : c) total_ += n > 0 ? n : 0;
  popOf_.assign(static_cast<std::size_t>(total_), 0);
  entryOf_.assign(static_cast<std::size_t>(total_), 0);
  offsets_.assign(c.size(), 0);
  std::size_t g = 0;
  for (std::size_t p = 0; p < c.size(); ++p) {
    offsets_[p] = static_cast<int>(g);
    for (int s = 0; s < c[p]; ++s, ++g) {
      popOf_[g] = static_cast<int>(p);
      entryOf_[g] = s;
    }
  }
  const int words = (total_ + 63) / 64;
  bits_.assign(static_cast<std::size_t>(words), 0);
  span_ = 1;
  while (span_ < words) span_ *= 2;
  tree_.assign(static_cast<std::size_t>(span_) + 1, 0);
  Fill();
}

void GlobalPool::Fill() {
  const int words = static_cast<int>(bits_.size());
  for (int w = 0; w < words; ++w) {
    int inWord = total_ - 64 * w < 64 ? total_ - 64 * w : 64;
    bits_[static_cast<std::size_t>(w)] = inWord == 64 ? ~0ULL : (1ULL << inWord) - 1;
  }
  // Node i covers the lowbit(i) words up to word i (1-based).
  for (int i = 1; i <= span_; ++i) {
    int low = i & -i;
    int firstPos = 64 * (i - low);
    int present = total_ - firstPos;
    int covered = 64 * low;
    tree_[static_cast<std::size_t>(i)] = present <= 0 ? 0 : (present < covered ? present : covered);
  }
  remaining_ = total_;
}

namespace {

// kSelectInByte[b | r << 8]: bit position of the r-th (0-based) set bit of
// the byte b (8 when there is none).
struct SelectInByteTable {
  unsigned char at[2048];
  constexpr SelectInByteTable() : at() {
    for (int b = 0; b < 256; ++b) {
      for (int r = 0; r < 8; ++r) at[b | r << 8] = 8;
      int r = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (b & (1 << bit)) at[b | (r++) << 8] = static_cast<unsigned char>(bit);
    }
  }
};
constexpr SelectInByteTable kSelectInByte;

// Position of the k-th (0-based) set bit of x, k < popcount(x): byte-wise
// prefix counts in one multiplication, the byte found by a broadword
// comparison, the bit inside it from the table.
int Select64(unsigned long long x, int k) {
  constexpr unsigned long long kOnesStep4 = 0x1111111111111111ULL;
  constexpr unsigned long long kOnesStep8 = 0x0101010101010101ULL;
  constexpr unsigned long long kMsbsStep8 = 0x80ULL * kOnesStep8;
  unsigned long long s = x - ((x & 0xAULL * kOnesStep4) >> 1);
  s = (s & 0x3ULL * kOnesStep4) + ((s >> 2) & 0x3ULL * kOnesStep4);
  s = (s + (s >> 4)) & 0xFULL * kOnesStep8;
  const unsigned long long byteSums = s * kOnesStep8;
  const unsigned long long kStep8 = static_cast<unsigned long long>(k) * kOnesStep8;
  const unsigned long long geqK = ((kStep8 | kMsbsStep8) - byteSums) & kMsbsStep8;
  // Bytes whose prefix count is still <= k, times 8.
  const int place = static_cast<int>((((geqK >> 7) * kOnesStep8) >> 56) * 8);
  const int byteRank = k - static_cast<int>(((byteSums << 8) >> place) & 0xFF);
  return place + kSelectInByte.at[((x >> place) & 0xFF) | static_cast<unsigned>(byteRank) << 8];
}

}  // namespace

// Both searches descend from the root range (words 1 ... span_) by halves:
// node pos + step covers the step words after pos; the target lies beyond
// it when the node holds fewer remaining positions than still sought.
// Masks instead of branches: the direction is random, a branch would be
// mispredicted half of the time.
int GlobalPool::At(int j) const {
  const int* tree = tree_.data();
  int pos = 0;
  int rest = j + 1;
  for (int step = span_ / 2; step > 0; step >>= 1) {
    const int count = tree[pos + step];
    const int mask = -static_cast<int>(count < rest);
    pos += step & mask;
    rest -= count & mask;
  }
  return 64 * pos + Select64(bits_[static_cast<std::size_t>(pos)], rest - 1);
}

int GlobalPool::Take(int j) {
  // The nodes passed on the left during the descent, and the root, are
  // exactly the nodes that cover the target word: they lose one count.
  int* tree = tree_.data();
  int pos = 0;
  int rest = j + 1;
  --tree[span_];
  for (int step = span_ / 2; step > 0; step >>= 1) {
    const int count = tree[pos + step];
    const int beyond = static_cast<int>(count < rest);
    const int mask = -beyond;
    tree[pos + step] = count - 1 + beyond;
    pos += step & mask;
    rest -= count & mask;
  }
  unsigned long long& word = bits_[static_cast<std::size_t>(pos)];
  const int bit = Select64(word, rest - 1);
  word &= ~(1ULL << bit);
  --remaining_;
  return 64 * pos + bit;
}

void GlobalPool::PrepareAlleles(const Datensatz& data) {
  const int loci = data.GetLociAnzahl();
  codes_.assign(static_cast<std::size_t>(loci > 0 ? loci : 0) * static_cast<std::size_t>(total_), -1);
  codeLoci_ = 0;
  const bool coded = CodeAlleles(data, [&](int l, const int* codes) {
    std::copy(codes, codes + total_, codes_.begin() + static_cast<std::ptrdiff_t>(l) * total_);
  });
  if (coded) codeLoci_ = loci;
}

bool GlobalPool::CodeAlleles(const Datensatz& data, const std::function<void(int, const int*)>& take) {
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();
  sizes_.assign(static_cast<std::size_t>(loci > 0 ? loci : 0), {});
  if (static_cast<int>(offsets_.size()) != pops) return false;  // prepared for another data set
  // Per position of one locus: its size (-1 missing) and haploid flag, read
  // as GetDataChromosom and isHaploid answer (entries beyond a population's
  // stored ones are missing).
  std::vector<int> size(static_cast<std::size_t>(total_));
  std::vector<int> haploid(static_cast<std::size_t>(total_));
  std::vector<int> rank;  // dense table: index of size lo + i, or -1
  std::vector<int> codes(static_cast<std::size_t>(total_));
  for (int l = 0; l < loci; ++l) {
    const LociObj& locus = data.Locus(l + 1);
    int lo = -1, hi = -1;
    for (int p = 0; p < pops; ++p) {
      const int first = Offset(p);
      const int last = p + 1 < pops ? Offset(p + 1) : total_;
      const bool held = p < locus.numPops && static_cast<std::size_t>(p) < locus.popData.size() &&
                        static_cast<std::size_t>(p) < locus.popInfo.size();
      for (int g = first; g < last; ++g) {
        const int e = g - first;
        int v = -1, h = 0;
        if (held) {
          const ChromosomeArray& sizes = locus.popData[static_cast<std::size_t>(p)];
          const ChromosomeArray& info = locus.popInfo[static_cast<std::size_t>(p)];
          if (e < sizes.used) v = sizes.entries[static_cast<std::size_t>(e)];
          if (e < info.used && info.entries[static_cast<std::size_t>(e)] >= 0)
            h = info.entries[static_cast<std::size_t>(e)] & 1;
        }
        size[static_cast<std::size_t>(g)] = v;
        haploid[static_cast<std::size_t>(g)] = h;
        if (v < 0) continue;
        if (lo < 0 || v < lo) lo = v;
        if (v > hi) hi = v;
      }
    }
    std::vector<int>& sizes = sizes_[static_cast<std::size_t>(l)];
    std::fill(codes.begin(), codes.end(), -1);
    if (lo < 0) {  // no typed copy
      take(l, codes.data());
      continue;
    }
    // The ascending list of distinct sizes: through a dense table when the
    // sizes span a range not much wider than the positions, else sorted.
    const long long span = static_cast<long long>(hi) - lo + 1;
    if (span <= 4LL * total_ + 4096) {
      rank.assign(static_cast<std::size_t>(span), -1);
      for (int v : size)
        if (v >= 0) rank[static_cast<std::size_t>(v - lo)] = 0;
      for (std::size_t i = 0; i < rank.size(); ++i) {
        if (rank[i] < 0) continue;
        rank[i] = static_cast<int>(sizes.size());
        sizes.push_back(lo + static_cast<int>(i));
      }
      for (int g = 0; g < total_; ++g) {
        const int v = size[static_cast<std::size_t>(g)];
        if (v >= 0)
          codes[static_cast<std::size_t>(g)] =
              rank[static_cast<std::size_t>(v - lo)] << 1 | haploid[static_cast<std::size_t>(g)];
      }
    } else {
      for (int v : size)
        if (v >= 0) sizes.push_back(v);
      std::sort(sizes.begin(), sizes.end());
      sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
      for (int g = 0; g < total_; ++g) {
        const int v = size[static_cast<std::size_t>(g)];
        if (v < 0) continue;
        const int index = static_cast<int>(std::lower_bound(sizes.begin(), sizes.end(), v) - sizes.begin());
        codes[static_cast<std::size_t>(g)] = index << 1 | haploid[static_cast<std::size_t>(g)];
      }
    }
    take(l, codes.data());
  }
  return true;
}

void SourcePositions(const GlobalPool& pool, const std::vector<std::vector<int>>& srcEntry,
                     const std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, int* into) {
  for (std::size_t k = 0; k < c.size(); ++k)
    for (int s = 0; s < c[k]; ++s)
      *into++ = pool.Offset(srcPop[k][static_cast<std::size_t>(s)]) + srcEntry[k][static_cast<std::size_t>(s)];
}

int CountedLoci(const Datensatz& data, std::size_t rows) {
  const std::size_t held = std::min(data.loci.size(), static_cast<std::size_t>(data.numLoci > 0 ? data.numLoci : 0));
  return static_cast<int>(std::min(held, rows));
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

void Assign(std::vector<std::vector<int>>& srcEntry, std::vector<std::vector<int>>& srcPop, int destPop, int destEntry,
            int sourcePop, int sourceEntry) {
  srcEntry[static_cast<std::size_t>(destPop)][static_cast<std::size_t>(destEntry)] = sourceEntry;
  srcPop[static_cast<std::size_t>(destPop)][static_cast<std::size_t>(destEntry)] = sourcePop;
}

}  // namespace

int MakeMixGlobal(int nPops, std::vector<std::vector<int>>& srcEntry, std::vector<std::vector<int>>& srcPop,
                  const std::vector<int>& c, int total, GlobalPool& pool, int genotypes, qvl::RandomGenerator& random) {
  if (pool.Total() != total) pool.Prepare(c);
  // Pairs can move only when every population consists of whole
  // individuals; otherwise single chromosomes move.
  int unit = genotypes ? 2 : 1;
  for (int p = 0; p < nPops && unit == 2; ++p)
    if (c[static_cast<std::size_t>(p)] % 2 != 0) unit = 1;
  pool.Fill();
  int n = total;
  while (n > unit) {
    int j = static_cast<int>(qvl::Scaled(random, static_cast<float>(n)));
    if (j >= n) j = n - 1;             // single-precision rounding may reach n
    const int dp = pool.PopOf(n - 1);  // the highest position still free
    const int de = pool.EntryOf(n - 1);
    if (unit == 1) {
      const int g = pool.Take(j);
      Assign(srcEntry, srcPop, dp, de, pool.PopOf(g), pool.EntryOf(g));
    } else {
      // The drawn entry and its partner leave the pool together; an odd j
      // is the second chromosome of an individual.
      const bool second = j % 2 == 1;
      const int first = pool.Take(second ? j - 1 : j);
      const int other = pool.Take(second ? j - 1 : j);
      const int g = second ? other : first;
      const int sp = pool.PopOf(g);
      const int se = pool.EntryOf(g);
      if (second) {
        Assign(srcEntry, srcPop, dp, de, sp, se);
        Assign(srcEntry, srcPop, dp, de - 1, sp, se - 1);
      } else {
        Assign(srcEntry, srcPop, dp, de, sp, se + 1);
        Assign(srcEntry, srcPop, dp, de - 1, sp, se);
      }
    }
    n -= unit;
  }
  // The entries left fill the lowest destination positions, in order.
  for (int k = 0; k < n; ++k) {
    int g = pool.At(k);
    Assign(srcEntry, srcPop, pool.PopOf(k), pool.EntryOf(k), pool.PopOf(g), pool.EntryOf(g));
  }
  return 0;
}
