// The AVX2 build of the slot drawer's loop, compiled with AVX2 enabled
// where the compiler offers it (see CMakeLists.txt) and used only on
// processors that have it.
#if defined(QVL_AVX2_KERNEL) && defined(__AVX2__)

#include "hetrange/slotdrawkernel.h"

namespace qvl {

namespace {
const SlotDrawKernel kAvx2 = {&DrawCounts, &DrawPairCounts, &DrawIndices};
}  // namespace
const SlotDrawKernel* const kSlotDrawAvx2 = &kAvx2;

}  // namespace qvl

#else

#include "hetrange/slotdrawer.h"

namespace qvl {

const SlotDrawKernel* const kSlotDrawAvx2 = nullptr;

}  // namespace qvl

#endif
