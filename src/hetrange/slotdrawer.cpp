/*
 * Moves a generator's state into the drawer's tables and back, and picks the drawing loop once, at
 * construction. Begin must succeed before any draw; draws change only the drawer's copy until End.
 */
#include "hetrange/slotdrawer.h"

#include "hetrange/slotindex.h"

namespace qvl {
namespace {

// a * b mod (2^31 - 1) for a, b below 2^31: the 62-bit product folded twice
// (2^31 = 1 mod 2^31 - 1) ends below 2^31 and, the product of two units
// being a unit, never on 2^31 - 1 itself.
std::uint32_t MulMod(std::uint32_t a, std::uint32_t b) {
  std::uint64_t p = static_cast<std::uint64_t>(a) * b;
  p = (p & 0x7fffffffu) + (p >> 31);
  p = (p & 0x7fffffffu) + (p >> 31);
  return static_cast<std::uint32_t>(p);
}

const SlotDrawKernel* BestKernel() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  // Needed when a drawer is constructed before the runtime's start-up code has gathered the
  // processor data.
  __builtin_cpu_init();
  if (kSlotDrawAvx2 != nullptr && __builtin_cpu_supports("avx2")) return kSlotDrawAvx2;
#endif
  return &kSlotDrawPortable;
}

}  // namespace

SlotDrawer::SlotDrawer(Build build) : kernel_(build == Build::kBest ? BestKernel() : &kSlotDrawPortable) {}

bool SlotDrawer::Begin(const RandomGenerator& generator, int n) {
  if (!generator.Ready() || n < 1 || n > kMaxCount) return false;
  const RandomGenerator::Raw raw = generator.GetRaw();
  state_.n = n;
  for (int j = 0; j < 32; ++j) {
    const std::uint32_t value = static_cast<std::uint32_t>(raw.iv[j]);
    const std::uint32_t index = static_cast<std::uint32_t>(SlotIndex::Exact(raw.iv[j], n));
    // An index below 2^24 shifted by 8 still fits 32 bits; a 31-bit state leaves a slot of 0 ...
    // 31.
    state_.table[j] = SlotDrawState::Entry{index << 8 | value >> 26, value};
  }
  state_.slot = static_cast<std::uint32_t>(raw.iy) >> 26;
  state_.lastOut = static_cast<std::uint32_t>(raw.iy);
  state_.state = static_cast<std::uint32_t>(raw.idom);
  state_.pos = state_.made = 0;
  std::uint32_t s = state_.state;
  // Lane i lies i + 1 steps ahead, so the loop can advance each by 16807^8; state 1 gives 16807,
  // then 282475249.
  for (int i = 0; i < 8; ++i) state_.next[i] = s = MulMod(s, 16807);
  return true;
}

void SlotDrawer::End(RandomGenerator& generator) const {
  RandomGenerator::Raw raw;
  // This is the last draw's state; ring entries computed beyond it are dropped.
  raw.idom = static_cast<std::int32_t>(state_.state);
  raw.iy = static_cast<std::int32_t>(state_.lastOut);
  for (int j = 0; j < 32; ++j) raw.iv[j] = static_cast<std::int32_t>(state_.table[j].value);
  generator.SetRaw(raw);
}

}  // namespace qvl
