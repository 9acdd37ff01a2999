// Long runs of slot draws trunc(n * rand2()) for one n, taken straight from
// the generator: the same indices in the same order, and the same generator
// state afterwards, as drawing them one by one with rand2().
//
// A draw of the generator reads the shuffle-table entry picked by the top
// five bits of the previous output and puts the new congruential state in
// its place; that read is a chain from draw to draw and sets the pace. The
// drawer keeps the table in a layout that makes the chain one byte load:
// each entry holds the state it was given, the slot its top bits pick and
// its index among the n slots. The entries of the coming states are computed
// a little ahead, four at a time (with SSE2 where it is there), inside the
// drawing loop, so that the processor does that work while it waits on the
// chain.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hetrange/slotindex.h"
#include "numeric/randsci.h"

namespace qvl {

class SlotDrawer {
 public:
  // The largest n the index field of an entry holds.
  static constexpr int kMaxCount = 1 << 24;

  // Takes over the generator's state for draws among n slots. Returns false,
  // taking nothing, when the generator has not built its table yet or n lies
  // outside 1 ... kMaxCount; the caller then draws the ordinary way.
  bool Begin(const RandomGenerator& generator, int n);

  // Draws `count` indices in 0 ... n - 1 and passes each in turn to sink(int).
  template <class Sink>
  void Draw(int count, Sink&& sink);

  // Hands the state after the draws back to the generator.
  void End(RandomGenerator& generator) const;

 private:
  struct alignas(8) Entry {
    std::uint32_t word;   // index << 8 | state >> 26 (the slot the state picks)
    std::uint32_t value;  // the state
  };
  // The slot as a full-width index, so that the chain needs no widening.
  static std::size_t NextSlot(const Entry& entry) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A load of the low byte alone keeps the mask off the chain.
    return reinterpret_cast<const unsigned char*>(&entry.word)[0];
#else
    return entry.word & 0xffu;
#endif
  }
  // a * b mod (2^31 - 1) for a, b below 2^31: the 62-bit product folded twice
  // (2^31 = 1 mod 2^31 - 1) ends below 2^31 and, the product of two units
  // being a unit, never on 2^31 - 1 itself.
  static std::uint32_t MulMod(std::uint32_t a, std::uint32_t b) {
    std::uint64_t p = static_cast<std::uint64_t>(a) * b;
    p = (p & 0x7fffffffu) + (p >> 31);
    p = (p & 0x7fffffffu) + (p >> 31);
    return static_cast<std::uint32_t>(p);
  }
  Entry MakeEntry(std::uint32_t state) const {
    const std::uint32_t index = static_cast<std::uint32_t>(SlotIndex::Exact(static_cast<std::int32_t>(state), n_));
    return Entry{index << 8 | state >> 26, state};
  }
  // The drawing position, the entries computed and the next states, held
  // in locals while a run of draws goes on (so that the stores into the
  // table cannot be taken for stores into them).
  struct Cursor {
    unsigned pos;   // draws taken (the ring position of the next)
    unsigned made;  // entries computed
#if defined(__SSE2__)
    __m128i lanes;  // the next four states
#else
    std::uint32_t madeState;  // state of the last entry computed
#endif
  };
  // Computes the entries of the next four states into the ring.
  inline void Produce4(Cursor& c);
  // Produces until at least `need` entries lie ready.
  void TopUp(Cursor& c, unsigned need) {
    while (c.made - c.pos < need) Produce4(c);
  }
  // One draw: the slot's entry is read and replaced by the next state's.
  template <class Sink>
  void Step(Cursor& c, std::size_t& slot, Sink& sink) {
    Entry& entry = table_[slot];
    const std::uint32_t word = entry.word;
    const std::size_t next = NextSlot(entry);
    entry = ring_[c.pos++ & (kRing - 1)];
    slot = next;
    sink(static_cast<int>(word >> 8));
  }

  static constexpr unsigned kRing = 256;   // entries computed ahead (a power of two)
  static constexpr unsigned kPiece = 128;  // draws taken between two top-ups
  Entry table_[32] = {};
  Entry ring_[kRing] = {};
  Cursor cursor_ = {};
  std::size_t slot_ = 0;       // slot the next draw reads
  std::uint32_t lastOut_ = 0;  // output of the last draw
  std::uint32_t state_ = 0;    // congruential state after the last draw
  int n_ = 0;
};

inline void SlotDrawer::Produce4(Cursor& c) {
  Entry* out = ring_ + (c.made & (kRing - 1));
  c.made += 4;
#if defined(__SSE2__)
  // The index exactly as SlotIndex::Exact forms it: the double product
  // rounded to single precision, capped below 1, times n in single
  // precision, truncated, at most n - 1.
  const __m128i lanes = c.lanes;
  const __m128d scale = _mm_set1_pd(1.0 / 2147483647.0);
  const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(lanes), scale);
  const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(lanes, 0xEE)), scale);
  const __m128 unit = _mm_min_ps(_mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)),
                                 _mm_set1_ps(0.99999988079071044921875f));
  __m128i index = _mm_cvttps_epi32(_mm_mul_ps(_mm_set1_ps(static_cast<float>(n_)), unit));
  const __m128i last = _mm_set1_epi32(n_ - 1);
  const __m128i over = _mm_cmpgt_epi32(index, last);
  index = _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, index));
  const __m128i word = _mm_or_si128(_mm_slli_epi32(index, 8), _mm_srli_epi32(lanes, 26));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(word, lanes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi32(word, lanes));
  // The four states after these: even and odd lanes multiplied by 16807^4
  // apart, each product folded twice.
  const __m128i step = _mm_set1_epi64x(984943658);  // 16807^4 mod (2^31 - 1)
  const __m128i low31 = _mm_set1_epi64x(0x7fffffff);
  __m128i even = _mm_mul_epu32(lanes, step);
  __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes, 32), step);
  even = _mm_add_epi64(_mm_and_si128(even, low31), _mm_srli_epi64(even, 31));
  even = _mm_add_epi64(_mm_and_si128(even, low31), _mm_srli_epi64(even, 31));
  odd = _mm_add_epi64(_mm_and_si128(odd, low31), _mm_srli_epi64(odd, 31));
  odd = _mm_add_epi64(_mm_and_si128(odd, low31), _mm_srli_epi64(odd, 31));
  c.lanes = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
#else
  for (int i = 0; i < 4; ++i) {
    c.madeState = MulMod(c.madeState, 16807);
    out[i] = MakeEntry(c.madeState);
  }
#endif
}

template <class Sink>
void SlotDrawer::Draw(int count, Sink&& sink) {
  Cursor c = cursor_;
  while (count > 0) {
    const unsigned m = std::min(static_cast<unsigned>(count), kPiece);
    TopUp(c, m);
    std::size_t slot = slot_;
    // Four draws, then the entries of four more states: the ring stays as
    // full as the top-up left it.
    unsigned k = 0;
    for (; k + 4 < m; k += 4) {
      Step(c, slot, sink);
      Step(c, slot, sink);
      Step(c, slot, sink);
      Step(c, slot, sink);
      Produce4(c);
    }
    for (; k + 1 < m; ++k) Step(c, slot, sink);
    // The last draw also keeps its output and state for the generator.
    Entry& entry = table_[slot];
    const Entry read = entry;
    const Entry given = ring_[c.pos++ & (kRing - 1)];
    entry = given;
    slot_ = NextSlot(read);
    lastOut_ = read.value;
    state_ = given.value;
    sink(static_cast<int>(read.word >> 8));
    count -= static_cast<int>(m);
  }
  cursor_ = c;
}

}  // namespace qvl
