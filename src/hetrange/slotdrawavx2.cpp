// The AVX2 build of the slot drawer's loop, used only on processors that
// report AVX2. The headers that other files share are read before the
// target switch.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "hetrange/slotdrawer.h"
#include "hetrange/slotindex.h"

#if defined(__x86_64__) || defined(__i386__)

#include "numeric/avx2_begin.h"

#include <immintrin.h>

#define QVL_SLOTDRAW_AVX2 1
#include "hetrange/slotdrawkernel.h"

namespace qvl {

namespace {
const SlotDrawKernel kAvx2 = {&DrawIndices};
}  // namespace
const SlotDrawKernel* const kSlotDrawAvx2 = &kAvx2;

}  // namespace qvl

#include "numeric/avx2_end.h"

#else

namespace qvl {

const SlotDrawKernel* const kSlotDrawAvx2 = nullptr;

}  // namespace qvl

#endif
