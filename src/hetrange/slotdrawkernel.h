// The drawing loop of the slot drawer (slotdrawer.h), included by each file
// that builds it for one instruction set. Everything here has internal
// linkage, so that the builds never mix.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The file that builds the AVX2 loop defines QVL_SLOTDRAW_AVX2 (and switches
// the target) before it reads this header.
#if defined(QVL_SLOTDRAW_AVX2)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "hetrange/slotdrawer.h"
#include "hetrange/slotindex.h"

namespace qvl {
namespace {

using Entry = SlotDrawState::Entry;

// 16807^8 mod (2^31 - 1): eight steps of the congruential state at once.
constexpr std::uint32_t kStep8 = 1457850878u;

// The slot the entry's state picks, as a full-width index, so that the
// chain needs no widening.
inline std::size_t NextSlot(const Entry& entry) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // A load of the low byte alone keeps the mask off the chain.
  return reinterpret_cast<const unsigned char*>(&entry.word)[0];
#else
  return entry.word & 0xffu;
#endif
}

// The next eight states, kept in registers while a run goes on. The index
// of each is formed exactly as SlotIndex::Exact forms it: the double
// product rounded to single precision and capped below 1, times n in single
// precision, truncated. (The result never reaches n for n up to 2^24: n
// times the cap 1 - 2^-23 lies at least one single-precision step below n,
// so no rounding lifts it to n.) The states advance by multiplying with
// 16807^8, each product folded twice modulo 2^31 - 1.
#if defined(QVL_SLOTDRAW_AVX2)
struct Lanes {
  __m256i s;
  explicit Lanes(const SlotDrawState& st) : s(_mm256_load_si256(reinterpret_cast<const __m256i*>(st.next))) {}
  void Store(SlotDrawState& st) const { _mm256_store_si256(reinterpret_cast<__m256i*>(st.next), s); }
  static __m256i Fold(__m256i p) {
    const __m256i low31 = _mm256_set1_epi64x(0x7fffffff);
    p = _mm256_add_epi64(_mm256_and_si256(p, low31), _mm256_srli_epi64(p, 31));
    return _mm256_add_epi64(_mm256_and_si256(p, low31), _mm256_srli_epi64(p, 31));
  }
  void Produce(Entry* out, int n) {
    const __m256d scale = _mm256_set1_pd(1.0 / 2147483647.0);
    const __m256d low = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(s)), scale);
    const __m256d high = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1)), scale);
    const __m256 unit =
        _mm256_min_ps(_mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1),
                      _mm256_set1_ps(0.99999988079071044921875f));
    const __m256i index = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_set1_ps(static_cast<float>(n)), unit));
    const __m256i word = _mm256_or_si256(_mm256_slli_epi32(index, 8), _mm256_srli_epi32(s, 26));
    // Unpacking works within the 128-bit halves: entries 0 1 4 5 and 2 3 6 7.
    const __m256i a = _mm256_unpacklo_epi32(word, s);
    const __m256i b = _mm256_unpackhi_epi32(word, s);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(a, b, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4), _mm256_permute2x128_si256(a, b, 0x31));
    const __m256i step = _mm256_set1_epi64x(kStep8);
    const __m256i even = Fold(_mm256_mul_epu32(s, step));
    const __m256i odd = Fold(_mm256_mul_epu32(_mm256_srli_epi64(s, 32), step));
    s = _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
  }
};
#elif defined(__SSE2__)
struct Lanes {
  __m128i s[2];
  explicit Lanes(const SlotDrawState& st) {
    s[0] = _mm_load_si128(reinterpret_cast<const __m128i*>(st.next));
    s[1] = _mm_load_si128(reinterpret_cast<const __m128i*>(st.next + 4));
  }
  void Store(SlotDrawState& st) const {
    _mm_store_si128(reinterpret_cast<__m128i*>(st.next), s[0]);
    _mm_store_si128(reinterpret_cast<__m128i*>(st.next + 4), s[1]);
  }
  static __m128i Fold(__m128i p) {
    const __m128i low31 = _mm_set1_epi64x(0x7fffffff);
    p = _mm_add_epi64(_mm_and_si128(p, low31), _mm_srli_epi64(p, 31));
    return _mm_add_epi64(_mm_and_si128(p, low31), _mm_srli_epi64(p, 31));
  }
  void Produce(Entry* out, int n) {
    const __m128d scale = _mm_set1_pd(1.0 / 2147483647.0);
    const __m128 cap = _mm_set1_ps(0.99999988079071044921875f);
    const __m128 count = _mm_set1_ps(static_cast<float>(n));
    const __m128i step = _mm_set1_epi64x(kStep8);
    for (int h = 0; h < 2; ++h) {
      const __m128i v = s[h];
      const __m128d low = _mm_mul_pd(_mm_cvtepi32_pd(v), scale);
      const __m128d high = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(v, 0xEE)), scale);
      const __m128 unit = _mm_min_ps(_mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)), cap);
      const __m128i index = _mm_cvttps_epi32(_mm_mul_ps(count, unit));
      const __m128i word = _mm_or_si128(_mm_slli_epi32(index, 8), _mm_srli_epi32(v, 26));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * h), _mm_unpacklo_epi32(word, v));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * h + 2), _mm_unpackhi_epi32(word, v));
      const __m128i even = Fold(_mm_mul_epu32(v, step));
      const __m128i odd = Fold(_mm_mul_epu32(_mm_srli_epi64(v, 32), step));
      s[h] = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
    }
  }
};
#else
struct Lanes {
  std::uint32_t s[8];
  explicit Lanes(const SlotDrawState& st) { std::copy(st.next, st.next + 8, s); }
  void Store(SlotDrawState& st) const { std::copy(s, s + 8, st.next); }
  void Produce(Entry* out, int n) {
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t index = static_cast<std::uint32_t>(SlotIndex::Exact(static_cast<std::int32_t>(s[i]), n));
      out[i] = Entry{index << 8 | s[i] >> 26, s[i]};
      std::uint64_t p = static_cast<std::uint64_t>(s[i]) * kStep8;
      p = (p & 0x7fffffffu) + (p >> 31);
      s[i] = static_cast<std::uint32_t>((p & 0x7fffffffu) + (p >> 31));
    }
  }
};
#endif

// The drawing loop: `count` draws, each index passed to sink(int) in turn.
template <class Sink>
void DrawWith(SlotDrawState& st, int count, Sink sink) {
  constexpr unsigned kMask = SlotDrawState::kRing - 1;
  constexpr unsigned kPiece = 128;  // draws taken between two top-ups
  Lanes lanes(st);
  unsigned pos = st.pos;
  unsigned made = st.made;
  Entry* const table = st.table;
  Entry* const ring = st.ring;
  const int n = st.n;
  // One draw: the slot's entry is read and replaced by the next state's.
  auto step = [&](std::size_t& slot) {
    Entry& entry = table[slot];
    const std::uint32_t word = entry.word;
    const std::size_t next = NextSlot(entry);
    entry = ring[pos++ & kMask];
    slot = next;
    sink(static_cast<int>(word >> 8));
  };
  while (count > 0) {
    const unsigned m = std::min(static_cast<unsigned>(count), kPiece);
    while (made - pos < m) {
      lanes.Produce(ring + (made & kMask), n);
      made += 8;
    }
    std::size_t slot = st.slot;
    // Eight draws, then the entries of eight more states: the ring stays as
    // full as the top-up left it.
    unsigned k = 0;
    for (; k + 8 < m; k += 8) {
      step(slot);
      step(slot);
      step(slot);
      step(slot);
      step(slot);
      step(slot);
      step(slot);
      step(slot);
      lanes.Produce(ring + (made & kMask), n);
      made += 8;
    }
    for (; k + 1 < m; ++k) step(slot);
    // The last draw also keeps its output and state for the generator.
    Entry& entry = table[slot];
    const Entry read = entry;
    const Entry given = ring[pos++ & kMask];
    entry = given;
    st.slot = NextSlot(read);
    st.lastOut = read.value;
    st.state = given.value;
    sink(static_cast<int>(read.word >> 8));
    count -= static_cast<int>(m);
  }
  lanes.Store(st);
  st.pos = pos;
  st.made = made;
}

void DrawIndices(SlotDrawState& st, int count, int* out) {
  DrawWith(st, count, [&out](int d) { *out++ = d; });
}

}  // namespace
}  // namespace qvl
