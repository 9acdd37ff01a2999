// The AVX2 build of the locus pass of the linked-genotype permutation
// kernel, used only on processors that report AVX2. The headers that other
// files share are read before the target switch.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fstat/pair_fast.h"
#include "fstat/pair_linked.h"
#include "fstat/wc84.h"

#if defined(__x86_64__) || defined(__i386__)

#include "numeric/avx2_begin.h"

#include <immintrin.h>

#define QVL_PAIR_LINKED_AVX2 1
#include "fstat/pair_linked_kernel.h"

namespace pair_fast {

const LinkedLocusPass kLinkedLocusPassAvx2 = &LocusPass;

}  // namespace pair_fast

#include "numeric/avx2_end.h"

#endif
