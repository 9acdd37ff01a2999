// The slot drawer against drawing one value at a time with the generator:
// the same indices, and the same generator state afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hetrange/slotdrawer.h"
#include "numeric/randsci.h"

namespace {

void ExpectSameState(const qvl::RandomGenerator& a, const qvl::RandomGenerator& b) {
  const qvl::RandomGenerator::Raw x = a.GetRaw();
  const qvl::RandomGenerator::Raw y = b.GetRaw();
  EXPECT_EQ(x.idom, y.idom);
  EXPECT_EQ(x.iy, y.iy);
  for (int j = 0; j < 32; ++j) EXPECT_EQ(x.iv[j], y.iv[j]) << j;
}

// Runs of draws of different lengths (across the drawer's internal blocks
// of four and of 128) for counts of slots from 1 to the largest.
TEST(SlotDrawer, SameDrawsAndStateAsTheGenerator) {
  const int counts[] = {1, 2, 3, 17, 34, 35, 255, 1000, 65536, qvl::SlotDrawer::kMaxCount};
  const std::vector<int> runs = {1, 3, 4, 5, 127, 128, 129, 257, 2, 1000, 7, 34, 34, 34};
  long seed = 12345;
  for (qvl::SlotDrawer::Build build : {qvl::SlotDrawer::Build::kBest, qvl::SlotDrawer::Build::kPortable})
    for (int n : counts) {
      SCOPED_TRACE(n);
      qvl::RandomGenerator generator;
      generator.Seed(seed++);
      generator.Next();  // builds the table
      qvl::RandomGenerator reference = generator;

      qvl::SlotDrawer drawer(build);
      ASSERT_TRUE(drawer.Begin(generator, n));
      std::vector<int> drawn;
      for (int run : runs) {
        std::vector<int> part(static_cast<std::size_t>(run));
        drawer.DrawIndices(run, part.data());
        drawn.insert(drawn.end(), part.begin(), part.end());
      }
      drawer.End(generator);

      std::vector<int> expected;
      for (int run : runs)
        for (int i = 0; i < run; ++i) {
          const int d = static_cast<int>(static_cast<float>(n) * reference.Next());
          expected.push_back(d < n ? d : n - 1);
        }
      EXPECT_EQ(drawn, expected);
      ExpectSameState(generator, reference);
      // Both go on alike, and a second run of the drawer picks up from there.
      EXPECT_EQ(generator.Next(), reference.Next());
      ASSERT_TRUE(drawer.Begin(generator, n));
      drawn.assign(5, -1);
      drawer.DrawIndices(5, drawn.data());
      drawer.End(generator);
      for (int d : drawn) {
        const int e = static_cast<int>(static_cast<float>(n) * reference.Next());
        EXPECT_EQ(d, e < n ? e : n - 1);
      }
      ExpectSameState(generator, reference);
    }
}

// An unbuilt table (nothing drawn since seeding) and counts outside the
// index field are left to the ordinary draw.
TEST(SlotDrawer, DeclinesWhatItCannotTake) {
  qvl::RandomGenerator generator;
  generator.Seed(7);
  qvl::SlotDrawer drawer;
  EXPECT_FALSE(drawer.Begin(generator, 10));
  generator.Next();
  EXPECT_FALSE(drawer.Begin(generator, 0));
  EXPECT_FALSE(drawer.Begin(generator, qvl::SlotDrawer::kMaxCount + 1));
  EXPECT_TRUE(drawer.Begin(generator, 10));
}

}  // namespace
