// Drawing of one reassignment of two populations' slots (MakeMix2) and the
// pool it draws from.
#include "fstat/pair_mix.h"

#include "core/settings.h"
#include "numeric/randsci.h"

namespace {

// Set bits of every byte value, and the position of its k-th set bit.
struct ByteTables {
  std::uint8_t count[256];
  std::uint8_t select[256][8];
  ByteTables() {
    for (int b = 0; b < 256; ++b) {
      int c = 0;
      for (int i = 0; i < 8; ++i) {
        select[b][i] = 0;
        if (b & (1 << i)) select[b][c++] = static_cast<std::uint8_t>(i);
      }
      count[b] = static_cast<std::uint8_t>(c);
    }
  }
};
const ByteTables kBytes;

int SelectPortable(std::uint64_t w, int k) {
  for (int byte = 0; byte < 8; ++byte) {
    const unsigned b = static_cast<unsigned>((w >> (8 * byte)) & 0xFFu);
    const int c = kBytes.count[b];
    if (k < c) return 8 * byte + kBytes.select[b][k];
    k -= c;
  }
  return 63;  // not reached for k below the word's count
}

#if defined(__x86_64__) && defined(__GNUC__)
// Deposits bit k into the k-th set bit of w and finds it.
__attribute__((target("bmi,bmi2"))) int SelectBmi2(std::uint64_t w, int k) {
  return static_cast<int>(__builtin_ctzll(__builtin_ia32_pdep_di(std::uint64_t{1} << k, w)));
}
const bool kHasBmi2 = __builtin_cpu_supports("bmi2");
#else
const bool kHasBmi2 = false;
#endif

}  // namespace

bool HasBmi2() { return kHasBmi2; }

int PairPool::SelectInWord(std::uint64_t w, int k) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasBmi2) return SelectBmi2(w, k);
#endif
  return SelectPortable(w, k);
}

void PairPool::Fill(int d) {
  const int n = d > 0 ? d : 0;
  left_ = n;
  words_n_ = (n + 63) / 64;
  words_.assign(static_cast<std::size_t>(words_n_ > 2 ? words_n_ : 2), 0);
  for (int i = 0; i < words_n_; ++i) words_[static_cast<std::size_t>(i)] = ~std::uint64_t{0};
  if (n % 64 != 0) words_[static_cast<std::size_t>(words_n_ - 1)] = (std::uint64_t{1} << (n % 64)) - 1;
  count0_ = n < 64 ? n : 64;
  // The search steps from the highest power of two not above the word count
  // down to 1; nodes beyond the last word hold a count that is never taken.
  topBit_ = 1;
  while (topBit_ * 2 < words_n_ + 1) topBit_ *= 2;
  if (words_n_ <= 1) topBit_ = 0;
  const int size = 2 * (topBit_ > 0 ? topBit_ : 1);
  tree_.assign(static_cast<std::size_t>(size) + 1, 0);
  for (int i = 1; i <= words_n_; ++i) {
    const int full = i < words_n_ || n % 64 == 0 ? 64 : n % 64;
    tree_[static_cast<std::size_t>(i)] += full;
    const int parent = i + (i & -i);
    if (parent <= words_n_) tree_[static_cast<std::size_t>(parent)] += tree_[static_cast<std::size_t>(i)];
  }
  for (int i = words_n_ + 1; i <= size; ++i) tree_[static_cast<std::size_t>(i)] = 1 << 30;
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

int JackknifeSlots(int n, double fraction) { return n <= 5 ? 0 : 2 * JackknifeCut(n / 2, fraction); }

namespace {

void KeepOwnPlace(PairSelection& sel, int from, int to, int pop) {
  for (int k = from; k < to; ++k) {
    sel.slot[static_cast<std::size_t>(k)] = k;
    sel.pop[static_cast<std::size_t>(k)] = pop;
  }
}

// Takes the entries of a reassignment from the drawn positions (see
// PlaceReassignment); a pool of at most SmallPool::kMax entries is held in
// registers, a larger one in `big`. Always inlined, so that the build for
// BMI2 below holds the whole loop.
template <class Select>
__attribute__((always_inline)) inline void Place(int genotypes, int e1, int d, int popA, int popB, const int* picks,
                                                 PairSelection& selA, PairSelection& selB, PairPool& big,
                                                 Select select) {
  int* slotA = selA.slot.data();
  int* popOfA = selA.pop.data();
  int* slotB = selB.slot.data();
  int* popOfB = selB.pop.data();
  int taken = 0;
  auto put = [&](int v) {
    // Masks, not branches: whether an entry is a slot of popB is a coin
    // toss, which a branch would mispredict half of the time.
    const int inB = -static_cast<int>(v >= e1);
    const int slot = v - (e1 & inB);
    const int pop = popA + ((popB - popA) & inB);
    if (taken < e1) {
      slotA[taken] = slot;
      popOfA[taken] = pop;
    } else {
      slotB[taken - e1] = slot;
      popOfB[taken - e1] = pop;
    }
    ++taken;
  };
  auto place = [&](int v) {
    if (genotypes) {
      put(2 * v);
      put(2 * v + 1);
    } else {
      put(v);
    }
  };
  const int entries = ReassignmentDraws(genotypes, d);
  if (entries <= SmallPool::kMax) {
    SmallPool pool(entries);
    for (int k = 0; k < entries; ++k) place(pool.Take(picks[k], select));
  } else {
    big.Fill(entries);
    for (int k = 0; k < entries; ++k) {
      const int v = big.At(picks[k]);
      big.Remove(v);
      place(v);
    }
  }
  // The slot left alone at the end of an odd count.
  if (genotypes && d % 2 != 0) put(d - 1);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("bmi,bmi2"))) void PlaceBmi2(int genotypes, int e1, int d, int popA, int popB, const int* picks,
                                                   PairSelection& selA, PairSelection& selB, PairPool& big) {
  Place(
      genotypes, e1, d, popA, popB, picks, selA, selB, big,
      [](std::uint64_t w, int k) __attribute__((target("bmi,bmi2"))) {
        return static_cast<int>(__builtin_ctzll(__builtin_ia32_pdep_di(std::uint64_t{1} << k, w)));
      });
}
#endif

}  // namespace

void DrawReassignment(int genotypes, int d, qvl::RandomGenerator& random, int* picks) {
  const int entries = ReassignmentDraws(genotypes, d);
  int left = entries;
  random.GenerateRaw(entries, [&](std::int32_t iy) {
    int r = static_cast<int>(qvl::RandomGenerator::ToUnit(iy) * static_cast<float>(left));
    if (r >= left) r = left - 1;
    *picks++ = r;
    --left;
  });
  // The slot left alone at the end of an odd count is taken by a draw of its own.
  if (genotypes && d % 2 != 0) random.GenerateRaw(1, [](std::int32_t) {});
}

void PlaceReassignment(int genotypes, int e1, int d, int popA, int popB, const int* picks, PairSelection& selA,
                       PairSelection& selB, PairPool& pool) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasBmi2) {
    PlaceBmi2(genotypes, e1, d, popA, popB, picks, selA, selB, pool);
    return;
  }
#endif
  Place(genotypes, e1, d, popA, popB, picks, selA, selB, pool, SelectPortable);
}

int MakeMix2(int permutation, int genotypes, int linked, double jackknife, int n1, int n2, int popA, int popB,
             PairSelection& selA, PairSelection& selB, PairPool& pool, qvl::RandomGenerator& random) {
  (void)linked;
  const int cut1 = jackknife > 0 ? JackknifeSlots(n1, jackknife) : 0;
  const int cut2 = jackknife > 0 ? JackknifeSlots(n2, jackknife) : 0;
  const int e1 = n1 - cut1;
  const int e2 = n2 - cut2;
  if (!permutation) {
    // No defined reassignment: every sample keeps its own slots.
    KeepOwnPlace(selA, 0, n1, popA);
    KeepOwnPlace(selB, 0, n2, popB);
    return 0;
  }
  const int d = e1 + e2;
  const int entries = ReassignmentDraws(genotypes, d);
  int local[SmallPool::kMax];
  int* picks = entries <= SmallPool::kMax ? local : pool.PickBuffer(entries);
  DrawReassignment(genotypes, d, random, picks);
  PlaceReassignment(genotypes, e1, d, popA, popB, picks, selA, selB, pool);
  if (jackknife) {
    if (cut1 > 0) KeepOwnPlace(selA, e1, n1, popA);
    if (cut2 > 0) KeepOwnPlace(selB, e2, n2, popB);
  }
  return 0;
}
