// Working state of the pairwise permutation tests: the pool of slots still
// to draw, the two selection tables and the slot map. One PairMixState is
// owned by each test run, so the drawing routines keep no state of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "numeric/randsci.h"

// The entries still to be drawn (slots, or individuals), in ascending order.
// Because the pool starts as 0 ... d-1 and removal keeps the order of the
// remaining entries, entry k of the pool is the k-th smallest value left.
// The values present are bits of 64-bit words; a Fenwick tree over the
// words' counts finds the word holding the k-th value in O(log(d/64)), a
// byte table the bit inside it; removal clears the bit and updates the tree.
class PairPool {
 public:
  // Fills the pool with 0 ... d-1.
  void Fill(int d);
  // Entries left.
  int size() const { return left_; }
  // Entry at position k (0-based) of the remaining entries.
  int At(int k) const {
    if (words_n_ <= 2) {
      // One or two words: the first word's count decides.
      const bool second = k >= count0_;
      return (second ? 64 : 0) + SelectInWord(words_[second ? 1 : 0], k - (second ? count0_ : 0));
    }
    // The last word whose preceding words hold at most k values; the tree is
    // padded to a power of two with counts never taken, so no bound test
    // (and no unpredictable branch) is needed.
    int pos = 0;
    int remaining = k;
    for (int step = topBit_; step > 0; step >>= 1) {
      const int next = pos + step;
      const int count = tree_[static_cast<std::size_t>(next)];
      const bool take = count <= remaining;
      pos = take ? next : pos;
      remaining -= take ? count : 0;
    }
    return 64 * pos + SelectInWord(words_[static_cast<std::size_t>(pos)], remaining);
  }
  // Removes the entry with the given value (a value still in the pool).
  void Remove(int value) {
    const int word = value / 64;
    words_[static_cast<std::size_t>(word)] &= ~(std::uint64_t{1} << (value % 64));
    --left_;
    if (words_n_ <= 2) {
      count0_ -= word == 0 ? 1 : 0;
      return;
    }
    for (int i = word + 1; i <= words_n_; i += i & -i) --tree_[static_cast<std::size_t>(i)];
  }
  // Position of the k-th set bit (0-based) of w; k below the count of set bits.
  static int SelectInWord(std::uint64_t w, int k);
  // Room for n drawn positions, kept with the pool for the next draw.
  int* PickBuffer(int n) {
    if (picks_.size() < static_cast<std::size_t>(n)) picks_.resize(static_cast<std::size_t>(n));
    return picks_.data();
  }

 private:
  std::vector<std::uint64_t> words_;  // bit v % 64 of word v / 64: value v present
  std::vector<int> tree_;             // Fenwick tree of the words' counts, 1-based
  std::vector<int> picks_;            // drawn positions (PickBuffer)
  int words_n_ = 0;
  int left_ = 0;
  int count0_ = 0;  // values left in the first word (used for one or two words)
  int topBit_ = 0;  // highest power of two not above the word count (0 for one word)
};

// True where the processor has BMI2, for loops built for it that select
// the k-th set bit of w as the lowest set bit of pdep(1 << k, w).
bool HasBmi2();

// A pool of at most 128 entries 0 ... d-1 held in two words, for loops that
// keep it in registers: the same entries at the same positions as PairPool.
struct SmallPool {
  static constexpr int kMax = 128;
  std::uint64_t w0;
  std::uint64_t w1;
  int left0;  // entries left in the first word
  explicit SmallPool(int d) {
    const std::uint64_t all = ~std::uint64_t{0};
    w0 = d >= 64 ? all : (std::uint64_t{1} << d) - 1;
    w1 = d <= 64 ? 0 : d >= 128 ? all : (std::uint64_t{1} << (d - 64)) - 1;
    left0 = d < 64 ? d : 64;
  }
  // Removes and returns the entry at position r of the entries left;
  // select(w, k) is the position of the k-th set bit of w
  // (PairPool::SelectInWord). Always inlined, so that a caller built for
  // BMI2 inlines its select too.
  template <class Select>
  __attribute__((always_inline)) int Take(int r, Select& select) {
    const bool second = r >= left0;
    const int bit = select(second ? w1 : w0, r - (second ? left0 : 0));
    const std::uint64_t clear = std::uint64_t{1} << bit;
    w0 &= second ? ~std::uint64_t{0} : ~clear;
    w1 &= second ? ~clear : ~std::uint64_t{0};
    left0 -= second ? 0 : 1;
    return bit + (second ? 64 : 0);
  }
  // Writes the entries left, ascending.
  void Rest(std::uint16_t* out) const {
    for (std::uint64_t b = w0; b != 0; b &= b - 1) *out++ = static_cast<std::uint16_t>(__builtin_ctzll(b));
    for (std::uint64_t b = w1; b != 0; b &= b - 1) *out++ = static_cast<std::uint16_t>(64 + __builtin_ctzll(b));
  }
};

// One mixed sample: position k takes slot slot[k] of population pop[k]
// (0-based population numbers).
struct PairSelection {
  std::vector<int> slot;
  std::vector<int> pop;
  void Resize(int n) {
    slot.assign(static_cast<std::size_t>(n), 0);
    pop.assign(static_cast<std::size_t>(n), 0);
  }
};

// [locus][population][slot] -> data slot of that population, or -1 for a
// slot left out (read as a missing allele). Identity for the plain test.
class PairSlotMap {
 public:
  // One row of `counts[q]` slots per locus and population.
  void Create(int loci, const std::vector<int>& counts);
  // Sets every row to the identity.
  void SetIdentity();
  int* Row(int locus, int pop) {
    return data_.data() + offsets_[static_cast<std::size_t>(locus) * pops_ + static_cast<std::size_t>(pop)];
  }
  const int* Row(int locus, int pop) const {
    return data_.data() + offsets_[static_cast<std::size_t>(locus) * pops_ + static_cast<std::size_t>(pop)];
  }
  int Count(int pop) const { return counts_[static_cast<std::size_t>(pop)]; }
  int loci() const { return loci_; }
  int pops() const { return static_cast<int>(pops_); }

 private:
  std::vector<int> data_;
  std::vector<std::size_t> offsets_;
  std::vector<int> counts_;
  int loci_ = 0;
  std::size_t pops_ = 0;
};

// Everything a test run needs for drawing reassignments.
struct PairMixState {
  PairSelection selA;
  PairSelection selB;
  PairPool pool;
  PairSlotMap slotMap;
  // Sizes the selection tables for samples of up to maxSlots slots.
  void Prepare(int maxSlots) {
    selA.Resize(maxSlots);
    selB.Resize(maxSlots);
  }
};

// Slots of a population of n slots that jackknifing with the share
// `fraction` leaves out of the shuffle: none for 5 slots or fewer, else
// both slots of every individual JackknifeCut leaves out.
int JackknifeSlots(int n, double fraction);

// A reassignment of a pool of d entries in two steps: the positions drawn
// (ReassignmentDraws(genotypes, d) of them, each in the pool of entries
// left), then the entries taken. The entries are slots, or with `genotypes`
// slot pairs: pairs are drawn from even pool positions, so the pool always
// holds whole pairs (2m, 2m + 1) and, for an odd count, the last slot alone
// at its end, taken by a draw of its own; drawing the r-th pair is drawing
// the r-th individual left. Placing writes the first e1 entries taken to
// selA, the rest to selB; entries below e1 are slots of popA (0-based
// numbers), the others slots of popB (minus e1).
inline int ReassignmentDraws(int genotypes, int d) { return genotypes ? d / 2 : d; }
void DrawReassignment(int genotypes, int d, qvl::RandomGenerator& random, int* picks);
void PlaceReassignment(int genotypes, int e1, int d, int popA, int popB, const int* picks, PairSelection& selA,
                       PairSelection& selB, PairPool& pool);

// Draws one reassignment of the slots of populations popA (n1 slots) and
// popB (n2 slots) into selA and selB. genotypes: move slot pairs
// (individuals) instead of single slots. A jackknife share above 0 keeps
// the last JackknifeSlots(n, jackknife) slots of each population in place. Without the
// permutation flag nothing is drawn and both tables receive the identity.
// `linked` is not used here (the caller decides how often to draw).
int MakeMix2(int permutation, int genotypes, int linked, double jackknife, int n1, int n2, int popA, int popB,
             PairSelection& selA, PairSelection& selB, PairPool& pool, qvl::RandomGenerator& random);
