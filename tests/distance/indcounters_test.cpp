// The three-row individual counters equal the ordinary ones in everything
// but the rows they hold.
#include <gtest/gtest.h>

#include <random>

#include "distfixture.h"
#include "model/allelcount_light.h"

// Builds 40 random individuals with six loci and compares, locus by locus, the counter from
// AllelCountInd with the one from AllelCountIndLight.
TEST(IndividualCounters, LightCountersEqualOrdinaryOnes) {
  std::mt19937 gen(5);
  std::vector<disttest::Pop> pops;
  for (int p = 0; p < 2; ++p) {
    disttest::Pop pop{"P" + std::to_string(p), {}};
    for (int i = 0; i < 20; ++i) {
      std::string genotypes;
      for (int l = 0; l < 6; ++l) {
        auto allele = [&]() {
          // One draw in eight gives a missing allele, the others sizes 102 to 114, so untyped
          // loci, single copies, homozygotes and heterozygotes can all turn up.
          const int r = static_cast<int>(gen() % 8);
          return r == 0 ? std::string("-") : std::to_string(100 + 2 * r);
        };
        genotypes += allele() + "/" + allele() + " ";
      }
      pop.inds.push_back({2 + static_cast<int>(gen() % 2), genotypes});
    }
    pops.push_back(pop);
  }
  const auto data = disttest::BuildData(std::vector<std::string>(6, "L"), pops);
  // Populations are numbered from 1 in these calls, individuals from 0.
  for (int p = 1; p <= 2; ++p) {
    for (int i = 0; i < 20; ++i) {
      const CounterRow ordinary = data->AllelCountInd(p, i);
      const CounterRow light = AllelCountIndLight(*data, p, i);
      ASSERT_EQ(ordinary.size(), light.size());
      for (std::size_t l = 0; l < light.size(); ++l) {
        const AllelCount &o = ordinary[l], &c = light[l];
        // Checked on the light counter alone, since the rows held are the one permitted
        // difference.
        EXPECT_EQ(3, c.capacity());
        // This has to stop the test on a mismatch, because the loop below indexes the rows of both
        // counters by the light one's number.
        ASSERT_EQ(o.numAlleles, c.numAlleles);
        for (int r = 0; r < c.numAlleles; ++r) {
          EXPECT_EQ(o.alleles[static_cast<std::size_t>(r)].size, c.alleles[static_cast<std::size_t>(r)].size);
          EXPECT_EQ(o.alleles[static_cast<std::size_t>(r)].count, c.alleles[static_cast<std::size_t>(r)].count);
        }
        EXPECT_EQ(o.numCopies, c.numCopies);
        EXPECT_EQ(o.weight, c.weight);
        EXPECT_EQ(o.numHetero, c.numHetero);
        EXPECT_EQ(o.numPositions, c.numPositions);
        EXPECT_EQ(o.pendingAllele, c.pendingAllele);
        EXPECT_EQ(o.minAllele, c.minAllele);
        EXPECT_EQ(o.maxAllele, c.maxAllele);
        EXPECT_EQ(o.isHaploid(), c.isHaploid());
        EXPECT_EQ(o.CalcMean(), c.CalcMean());
      }
    }
  }
}
