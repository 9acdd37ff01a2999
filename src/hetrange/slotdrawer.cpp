#include "hetrange/slotdrawer.h"

namespace qvl {

bool SlotDrawer::Begin(const RandomGenerator& generator, int n) {
  if (!generator.Ready() || n < 1 || n > kMaxCount) return false;
  const RandomGenerator::Raw raw = generator.GetRaw();
  n_ = n;
  for (int j = 0; j < 32; ++j) table_[j] = MakeEntry(static_cast<std::uint32_t>(raw.iv[j]));
  slot_ = static_cast<std::uint32_t>(raw.iy) >> 26;
  lastOut_ = static_cast<std::uint32_t>(raw.iy);
  state_ = static_cast<std::uint32_t>(raw.idom);
  cursor_.pos = cursor_.made = 0;
#if defined(__SSE2__)
  std::uint32_t next[4];
  next[0] = MulMod(state_, 16807);
  for (int i = 1; i < 4; ++i) next[i] = MulMod(next[i - 1], 16807);
  cursor_.lanes = _mm_setr_epi32(static_cast<int>(next[0]), static_cast<int>(next[1]), static_cast<int>(next[2]),
                          static_cast<int>(next[3]));
#else
  cursor_.madeState = state_;
#endif
  return true;
}

void SlotDrawer::End(RandomGenerator& generator) const {
  RandomGenerator::Raw raw;
  raw.idom = static_cast<std::int32_t>(state_);
  raw.iy = static_cast<std::int32_t>(lastOut_);
  for (int j = 0; j < 32; ++j) raw.iv[j] = static_cast<std::int32_t>(table_[j].value);
  generator.SetRaw(raw);
}

}  // namespace qvl
