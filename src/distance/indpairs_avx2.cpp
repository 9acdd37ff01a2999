// The individual pair kernel with 256-bit integer vectors (AVX2): sixteen
// loci per step. Compiled for AVX2 alone; the caller uses it only where the
// processor reports AVX2.
#include <cstdint>

#include "distance/indpairs.h"

#if defined(__x86_64__) || defined(__i386__)

#include "numeric/avx2_begin.h"

#include <immintrin.h>

#include "distance/indpairs_kernel.h"

namespace qvl {
namespace dist {

namespace {

// Supplies the 256-bit integer operations that CountPairKernel is written against, so that the
// shared kernel handles sixteen loci per step. CountAvx2 hands the columns of two individuals to
// that instantiation, which adds to the counts it is given and does not reset them. The type holds
// no state.
struct Avx2 {
  using V = __m256i;
  static constexpr int kLanes = 16;
  // Unaligned load: the columns come from a std::vector, which does not promise 32-byte alignment.
  static V Load(const std::int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V Set16(std::int16_t v) { return _mm256_set1_epi16(v); }
  static V Add16(V x, V y) { return _mm256_add_epi16(x, y); }
  static V Sub16(V x, V y) { return _mm256_sub_epi16(x, y); }
  static V And(V x, V y) { return _mm256_and_si256(x, y); }
  // Complements the first operand only, (~x) & y, so the arguments cannot be swapped.
  static V AndNot(V x, V y) { return _mm256_andnot_si256(x, y); }
  static V Or(V x, V y) { return _mm256_or_si256(x, y); }
  static V Xor(V x, V y) { return _mm256_xor_si256(x, y); }
  static V Eq16(V x, V y) { return _mm256_cmpeq_epi16(x, y); }
  static V Gt16(V x, V y) { return _mm256_cmpgt_epi16(x, y); }
  static V Sign16(V x) { return _mm256_srai_epi16(x, 15); }
  static V Madd16(V x, V y) { return _mm256_madd_epi16(x, y); }
  static V Add32(V x, V y) { return _mm256_add_epi32(x, y); }
  static V Add64(V x, V y) { return _mm256_add_epi64(x, y); }
  // Interleaves within each 128-bit half, so the order of the lanes changes. With y = 0 this
  // widens non-negative 32-bit values to 64 bits, and a later sum does not depend on their order.
  static V Low32(V x, V y) { return _mm256_unpacklo_epi32(x, y); }
  static V High32(V x, V y) { return _mm256_unpackhi_epi32(x, y); }
  static std::int64_t Sum32(V v) {
    alignas(32) std::int32_t out[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
    std::int64_t sum = 0;
    for (std::int32_t x : out) sum += x;
    return sum;
  }
  static std::int64_t Sum64(V v) {
    alignas(32) std::int64_t out[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), v);
    return out[0] + out[1] + out[2] + out[3];
  }
};

}  // namespace

void CountAvx2(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
  CountPairKernel<Avx2>(a, b, count, padded, c);
}

}  // namespace dist
}  // namespace qvl

#include "numeric/avx2_end.h"

#endif
