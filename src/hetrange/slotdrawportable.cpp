// The portable build of the slot drawer's loop (SSE2 on x86-64).
#include "hetrange/slotdrawkernel.h"

namespace qvl {

const SlotDrawKernel kSlotDrawPortable = {&DrawIndices};

}  // namespace qvl
