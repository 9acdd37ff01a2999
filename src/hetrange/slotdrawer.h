// Long runs of slot draws trunc(n * Next()) for one n, taken straight from
// the generator: the same indices in the same order, and the same generator
// state afterwards, as drawing them one by one with Next().
//
// A draw of the generator reads the shuffle-table entry picked by the top
// five bits of the previous output and puts the new congruential state in
// its place; that read is a chain from draw to draw and sets the pace. The
// drawer keeps the table in a layout that makes the chain one byte load:
// each entry holds the state it was given, the slot its top bits pick and
// its index among the n slots. The entries of the coming states are computed
// a little ahead, eight at a time, inside the drawing loop, so that the
// processor does that work while it waits on the chain. The loop exists in
// two builds (slotdrawkernel.h): a portable one and, on x86-64 processors
// that have it, one for AVX2; the drawer picks the best one the processor
// runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numeric/randsci.h"

namespace qvl {

// The drawer's whole state, shared by the builds of the drawing loop.
struct SlotDrawState {
  struct alignas(8) Entry {
    std::uint32_t word;   // index << 8 | state >> 26 (the slot the state picks)
    std::uint32_t value;  // the state
  };
  static constexpr unsigned kRing = 256;  // entries computed ahead (a power of two)
  alignas(32) Entry table[32];
  alignas(32) Entry ring[kRing];
  alignas(32) std::uint32_t next[8];  // states of the next eight entries to compute
  unsigned pos;                       // draws taken (the ring position of the next)
  unsigned made;                      // entries computed
  std::size_t slot;                   // slot the next draw reads
  std::uint32_t lastOut;              // output of the last draw
  std::uint32_t state;                // congruential state after the last draw
  int n;
};

// One build of the drawing loop.
struct SlotDrawKernel {
  // The drawn indices themselves.
  void (*drawIndices)(SlotDrawState& state, int count, int* out);
};

class SlotDrawer {
 public:
  // The largest n the index field of an entry holds.
  static constexpr int kMaxCount = 1 << 24;

  enum class Build { kBest, kPortable };
  explicit SlotDrawer(Build build = Build::kBest);

  // Takes over the generator's state for draws among n slots. Returns false,
  // taking nothing, when the generator has not built its table yet or n lies
  // outside 1 ... kMaxCount; the caller then draws the ordinary way.
  bool Begin(const RandomGenerator& generator, int n);

  // `count` draws d in 0 ... n - 1, in order.
  void DrawIndices(int count, int* out) { kernel_->drawIndices(state_, count, out); }

  // Hands the state after the draws back to the generator.
  void End(RandomGenerator& generator) const;

 private:
  const SlotDrawKernel* kernel_;
  SlotDrawState state_ = {};
};

// The builds of the drawing loop (slotdrawportable.cpp, slotdrawavx2.cpp);
// the AVX2 one is null where it was not built.
extern const SlotDrawKernel kSlotDrawPortable;
extern const SlotDrawKernel* const kSlotDrawAvx2;

}  // namespace qvl
