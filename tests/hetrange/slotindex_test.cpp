// The slot index from the generator's table output against the
// floating-point steps, at every threshold and across the whole range.
#include <gtest/gtest.h>

#include <cstdint>

#include "hetrange/slotindex.h"

namespace {

TEST(SlotIndex, EqualsTheFloatingPointIndex) {
  const int counts[] = {1,  2,   3,   4,   5,    7,    10,    17,     33,     34,      35,      36,     64,
                        99, 100, 127, 255, 1000, 4096, 12345, 100000, 999983, 2097151, 2097152, 3000000};
  std::uint64_t r = 88172645463325252ull;  // xorshift64 for spread-out outputs
  for (int n : counts) {
    qvl::SlotIndex index;
    index.Build(n);
    auto check = [&](std::int32_t iy) {
      ASSERT_EQ(index(iy), qvl::SlotIndex::Exact(iy, n)) << "n " << n << " iy " << iy;
    };
    for (std::int32_t iy : {0, 1, 2, 3, 2147483645, 2147483646}) check(iy);
    // Around the exact crossing of every index boundary k / n.
    for (int k = 1; k < n && k < 5000; ++k) {
      const std::int64_t centre = static_cast<std::int64_t>(k) * 2147483647 / n;
      for (std::int64_t d = -300; d <= 300; ++d) {
        const std::int64_t iy = centre + d;
        if (iy >= 0 && iy <= 2147483646) check(static_cast<std::int32_t>(iy));
      }
    }
    for (int i = 0; i < 300000; ++i) {
      r ^= r << 13;
      r ^= r >> 7;
      r ^= r << 17;
      check(static_cast<std::int32_t>(r % 2147483647u));
    }
  }
}

}  // namespace
