// Per-locus terms and matrix entries of the nine measures on small,
// hand-computed population pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "distance/measures.h"
#include "distfixture.h"

using namespace qvl::dist;
using disttest::Counter;

namespace {

// Not compared as a number: ExpectValue takes it to mean that the measure must return no value at
// all.
const double kNd = std::numeric_limits<double>::quiet_NaN();  // "n.d." in the tables below
const double kInf = std::numeric_limits<double>::infinity();

// One pair of samples with its expected values. Both arrays are indexed by measure number, so
// their order must follow the measure constants; swapped entries would still compile.
struct PairCase {
  const char* what;
  const char* popI;
  const char* popJ;
  int repeat;
  double clear[kMeasureCount];  // Dps Dfs Dad Dkf Dmu D1 Dc Da Ds, transform clear
  double ln[kMeasureCount];     // the same with -ln
};

// Chord distance for a given Q: Q = 1 gives 0, and Q = 0 gives 2 / pi * sqrt(2), about 0.9003, the
// value of case C.
double Chord(double q) { return 2.0 / kPi * std::sqrt(2.0 * (1.0 - q)); }

// Hand values. A: x_i = {100: .75, 102: .25}, x_j = {100: .25, 104: .75}:
// S = .25, A/U = 1/3, K = .1875, Q = sqrt(.1875), Jx' = Jy' = (4 * .625 - 1) / 3 = .5,
// means 100.5 and 103, variances 1 and 4, repeat 2.
const PairCase kCases[] = {
    {"A: partly shared, repeat 2",
     "100/102 100/100",
     "100/104 104/104",
     2,
     {.75, 2.0 / 3, 1.25, .8125, 1.5625, 2.8125, Chord(std::sqrt(.1875)), 1 - std::sqrt(.1875), .625},
     {std::log(4.0), std::log(3.0), 1.25, -std::log(.1875), 1.5625, 2.8125, Chord(std::sqrt(.1875)),
      1 - std::sqrt(.1875), -std::log(.375)}},
    // Identical samples: Dkf = 1 - sum x^2, D1 = (1 + 1) / 1, Ds = 1 - .625 / .5.
    {"B: identical",
     "100/102 100/100",
     "100/102 100/100",
     1,
     {0, 0, 0, .375, 0, 2, 0, 0, -.25},
     {0, 0, 0, -std::log(.625), 0, 2, 0, 0, -std::log(1.25)}},
    // Nothing shared; repeat 4, means 200 and 208: Dad 2, Dmu 4, variances 0.
    {"C: nothing shared",
     "200/200",
     "208/208",
     4,
     {1, 1, 2, 1, 4, 4, 2.0 / kPi* std::sqrt(2.0), 1, 1},
     {kInf, kInf, 2, kInf, 4, 4, 2.0 / kPi* std::sqrt(2.0), 1, kInf}},
    // One copy in i: no Ds; weight 2 leaves the variance and so D1 undefined.
    {"D: single copy",
     "100/-",
     "100/102",
     1,
     {.5, .5, 1, .5, 1, kNd, Chord(std::sqrt(.5)), 1 - std::sqrt(.5), kNd},
     {std::log(2.0), std::log(2.0), 1, std::log(2.0), 1, kNd, Chord(std::sqrt(.5)), 1 - std::sqrt(.5), kNd}},
    // Every copy distinct in both: Jx' = Jy' = 0, Ds has no denominator.
    {"E: heterozygous singletons",
     "100/102",
     "100/102",
     1,
     {0, 0, 0, .5, 0, 4, 0, 0, kNd},
     {0, 0, 0, std::log(2.0), 0, 4, 0, 0, kNd}},
    {"F: one untyped",
     "-/-",
     "100/100",
     1,
     {kNd, kNd, kNd, kNd, kNd, kNd, kNd, kNd, kNd},
     {kNd, kNd, kNd, kNd, kNd, kNd, kNd, kNd, kNd}},
};

// Compares in three ways: a NaN expects an empty result, an infinity is compared exactly because
// the difference of two infinities is NaN, and other values may differ by 1e-12.
void ExpectValue(double expected, const std::optional<double>& got, const std::string& where) {
  if (std::isnan(expected)) {
    EXPECT_FALSE(got.has_value()) << where << " got " << (got ? *got : 0.0);
    return;
  }
  // ASSERT leaves only this helper, before the empty optional is read; the caller goes on with its
  // next measure.
  ASSERT_TRUE(got.has_value()) << where;
  if (std::isinf(expected))
    EXPECT_EQ(expected, *got) << where;
  else
    EXPECT_NEAR(expected, *got, 1e-12) << where;
}

}  // namespace

TEST(DistanceMeasures, PerLocusValuesOfHandComputedPairs) {
  for (const PairCase& c : kCases) {
    const AllelCount ci = Counter(c.popI), cj = Counter(c.popJ);
    // The third counter holds the alleles of both samples together.
    const AllelCount pooled = Counter(std::string(c.popI) + " " + c.popJ);
    // For case A, D1 adds the variances over the squared repeat unit to the squared mean
    // difference: (2.5 / 2)^2 + (1 + 4) / 2^2 = 1.5625 + 1.25 = 2.8125.
    const PairTerms t = PopPairTerms(ci, cj, pooled, c.repeat);
    for (int m = 0; m < kMeasureCount; ++m) {
      ExpectValue(c.clear[m], PerLocusValue(m, t, false), std::string(c.what) + " clear " + Info(m).prefix);
      ExpectValue(c.ln[m], PerLocusValue(m, t, true), std::string(c.what) + " ln " + Info(m).prefix);
    }
  }
}

TEST(DistanceMeasures, IdenticalSamplesGiveAChordOfZeroNotNaN) {
  // Frequencies 1/13, 3/13, 3/13, 3/13, 3/13: their sum (Q of the sample with
  // itself) rounds to slightly above 1.
  const AllelCount c = Counter("100/102 102/102 104/104 104/106 106/106 108/108 108/-");
  // Secures the premise of the test: only with Q above 1 would the root in the chord be taken of a
  // negative number and give NaN. If rounding ever left Q at 1, the zero below would prove
  // nothing.
  ASSERT_GT(PopPairTerms(c, c, c, 1).Q, 1.0);
  const PairTerms t = PopPairTerms(c, c, c, 1);
  EXPECT_EQ(0.0, t.chord);
  EXPECT_EQ(0.0, *PerLocusValue(kDc, t, false));
}

// D1 is the squared mean difference plus both variances. The means 100.5 and 100 give .25 and the
// second sample adds 0, so the other summand in each expectation is the variance chosen for the
// first sample.
TEST(DistanceMeasures, HaploidSampleUsesAveragedDiscardingVariance) {
  AllelCount hap = Counter("100/102 100/100", true);    // weight 4, mean 100.5
  const AllelCount other = Counter("100/100 100/100");  // mean 100, variance 0
  const AllelCount pooled = Counter("100/102 100/100 100/100 100/100");
  // Without discarding replicates CalcVar applies: .75 * 4 / 2 = 1.5.
  EXPECT_NEAR(.25 + 1.5, *PerLocusValue(kD1, PopPairTerms(hap, other, pooled, 1), false), 1e-12);
  // The average is the sum over the number of replicates done, 8 / 4 = 2, and it replaces the 1.5
  // from the counter itself.
  hap.rdDone = 4;
  hap.rdSumVar = 8.0;  // averaged variance 2
  EXPECT_NEAR(.25 + 2.0, *PerLocusValue(kD1, PopPairTerms(hap, other, pooled, 1), false), 1e-12);
  // An ordinary counter never reads its discarding sums.
  AllelCount plain = Counter("100/102 100/100");
  plain.rdDone = 4;
  plain.rdSumVar = 8.0;
  // The variance stays .75 * 4 / 3 = 1, although the sums set above would give 2.
  EXPECT_NEAR(.25 + 1.0, *PerLocusValue(kD1, PopPairTerms(plain, other, pooled, 1), false), 1e-12);
}

TEST(DistanceMeasures, IndividualTermsIgnoreRepeatUnitAndVariance) {
  const AllelCount a = Counter("180/180"), b = Counter("184/184");
  const AllelCount pooled = Counter("180/180 184/184");
  const PairTerms t = IndPairTerms(a, b, pooled);
  EXPECT_DOUBLE_EQ(4.0, *PerLocusValue(kDad, t, false));
  EXPECT_DOUBLE_EQ(16.0, *PerLocusValue(kDmu, t, false));
  // D1 equals Dmu here because no variance is added for individuals.
  EXPECT_DOUBLE_EQ(16.0, *PerLocusValue(kD1, t, false));
  EXPECT_DOUBLE_EQ(1.0, *PerLocusValue(kDps, t, false));
  // Identical genotypes.
  const AllelCount g = Counter("180/184");
  const PairTerms same = IndPairTerms(g, g, pooled);
  // Identical heterozygotes give D1 = 0 here, while the population terms give 4 in case E. Dkf and
  // Ds are left out of the list: Dkf would be 1 - .5 = .5, and Ds has no denominator.
  for (int m : {kDps, kDfs, kDad, kDmu, kD1, kDc, kDa}) EXPECT_EQ(0.0, *PerLocusValue(m, same, false)) << m;
  // A single copy: counts for everything but Ds.
  const PairTerms single = IndPairTerms(Counter("180/-"), g, pooled);
  EXPECT_TRUE(single.eligible);
  EXPECT_FALSE(single.dsOk);
}

// Adds two loci to one pair and checks that each entry is formed from the sums over loci, not from
// averaged per-locus distances, which would differ for Dfs and Ds.
TEST(DistanceMeasures, MatrixEntriesAreRatiosOfSumsOverLoci) {
  const SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
  // Nine measures need ten slots because Ds takes two.
  EXPECT_EQ(10, layout.slots);
  PairTables tables;
  ASSERT_EQ(0, tables.Allocate(layout.slots, 2));
  // Locus 1 = case A (repeat 2), locus 2 = case E (repeat 1).
  const AllelCount a1 = Counter("100/102 100/100"), b1 = Counter("100/104 104/104");
  const AllelCount a2 = Counter("100/102"), b2 = Counter("100/102");
  Accumulate(layout, tables, 0, 1, PopPairTerms(a1, b1, Counter("100/102 100/100 100/104 104/104"), 2));
  Accumulate(layout, tables, 0, 1, PopPairTerms(a2, b2, Counter("100/102 100/102"), 1));
  // The last two arguments are the value for an undefined entry, -32767, and the one that stands
  // for an infinite logarithm, 10.
  auto entry = [&](int m, bool ln) { return MatrixEntry(m, layout, tables, 0, 1, ln, -32767.0, 10.0); };
  EXPECT_NEAR(1 - (.25 + 1) / 2, entry(kDps, false), 1e-12);
  // The shared and total allele numbers are summed separately: 1 - 3 / 5 = .4, whereas the mean of
  // the per-locus values 2/3 and 0 would be 1/3.
  EXPECT_NEAR(1 - (1.0 + 2) / (3 + 2), entry(kDfs, false), 1e-12);
  EXPECT_NEAR(-std::log(3.0 / 5), entry(kDfs, true), 1e-12);
  EXPECT_NEAR((1.25 + 0) / 2, entry(kDad, false), 1e-12);
  EXPECT_NEAR(1 - (.1875 + .5) / 2, entry(kDkf, false), 1e-12);
  EXPECT_NEAR((2.8125 + 4) / 2, entry(kD1, false), 1e-12);
  const double q = std::sqrt(.1875) + 1;
  EXPECT_NEAR(2 / kPi * (std::sqrt(2 * (1 - std::sqrt(.1875))) + 0) / 2, entry(kDc, false), 1e-12);
  EXPECT_NEAR(1 - q / 2, entry(kDa, false), 1e-12);
  // Ds: sums Jxy = .6875, Jx' = Jy' = .5 + 0.
  EXPECT_NEAR(1 - .6875 / .5, entry(kDs, false), 1e-12);
  EXPECT_NEAR(-std::log(.6875 / .5), entry(kDs, true), 1e-12);
  // A pair without any contribution.
  for (int m = 0; m < kMeasureCount; ++m)
    EXPECT_EQ(-32767.0, MatrixEntry(m, layout, tables, 0, 0, true, -32767.0, 10.0)) << m;
}

// Fixes which rule wins when sums are zero. No locus gives -32767; loci without anything shared
// give 1, or 10 with the logarithm.
TEST(DistanceMeasures, EntryRulesForZeroSums) {
  EXPECT_EQ(-32767.0, SimilarityEntry(0, 0, false, -32767.0, 10.0));
  EXPECT_EQ(1.0, SimilarityEntry(0, 3, false, -32767.0, 10.0));
  EXPECT_EQ(10.0, SimilarityEntry(0, 3, true, -32767.0, 10.0));
  EXPECT_NEAR(std::log(2.0), SimilarityEntry(1.5, 3, true, -32767.0, 10.0), 1e-15);
  EXPECT_EQ(-32767.0, DsEntry(0, 1, 1, 0, true, -32767.0, 10.0));  // no locus
  EXPECT_EQ(10.0, DsEntry(0, 1, 1, 2, true, -32767.0, 10.0));      // nothing shared
  EXPECT_EQ(1.0, DsEntry(0, 1, 1, 2, false, -32767.0, 10.0));
  EXPECT_EQ(-32767.0, DsEntry(.5, 0, 1, 2, false, -32767.0, 10.0));  // zero denominator
  // Nothing is shared here either, but the zero denominator takes precedence, so the entry is
  // -32767 and not 10.
  EXPECT_EQ(-32767.0, DsEntry(0, 0, 0, 2, true, -32767.0, 10.0));
}

TEST(DistanceMeasures, SlotLayoutFollowsTheMeasureOrder) {
  // The flags are given out of order, but the slots follow the measure numbers: Dps 0, Dc 1, Da 2,
  // and Ds 3 with a second slot behind it, five in all.
  const SlotLayout dcds(DF_DC_DA | DF_DS | DF_DPS);
  EXPECT_EQ(5, dcds.slots);
  EXPECT_EQ(0, dcds.slot[kDps]);
  EXPECT_EQ(1, dcds.slot[kDc]);
  EXPECT_EQ(2, dcds.slot[kDa]);
  EXPECT_EQ(3, dcds.slot[kDs]);
  EXPECT_FALSE(dcds.enabled[kDfs]);
  // None of these flags selects a measure, so no slot is set aside.
  EXPECT_EQ(0, SlotLayout(DF_CALC | DF_RST | DF_PER_LOCUS | DF_NEXUS).slots);
}

// Computes the terms of all 49 sample pairs twice, from the counters and from profiles made by
// MakeProfile, and demands equal results without a tolerance. The second round repeats this with a
// haploid first sample.
TEST(DistanceMeasures, PreparedProfilesGiveTheCounterWalkExactly) {
  const char* samples[] = {"100/102 100/100",
                           "100/104 104/104",
                           "200/200",
                           "100/-",
                           "-/-",
                           "100/102 102/102 104/104 104/106 106/106 108/108 108/-",
                           "106/108 110/100"};
  for (bool haploid : {false, true}) {
    for (const char* a : samples) {
      for (const char* b : samples) {
        AllelCount ca = Counter(a, haploid), cb = Counter(b);
        if (haploid) {
          // An averaged variance of 5 / 3 cannot be held exactly, so a profile that worked it out
          // in another way could show up as a difference.
          ca.rdDone = 3;
          ca.rdSumVar = 5.0;
        }
        // The alleles 120 and 122 occur in neither sample, so the profiles must also cope with
        // pooled alleles that both lack.
        const AllelCount pooled = Counter(std::string(a) + " " + b + " 120/122");
        const PairTerms x = PopPairTerms(ca, cb, pooled, 3);
        const PairTerms y = PopPairTerms(MakeProfile(ca, pooled), MakeProfile(cb, pooled), 3);
        const std::string where = std::string(a) + " | " + b;
        EXPECT_EQ(x.eligible, y.eligible) << where;
        const double xs[] = {x.S, x.A, x.U, x.K, x.Q, x.Jx, x.Jy, x.dad, x.dmu, x.d1, x.chord, x.Jxp, x.Jyp};
        const double ys[] = {y.S, y.A, y.U, y.K, y.Q, y.Jx, y.Jy, y.dad, y.dmu, y.d1, y.chord, y.Jxp, y.Jyp};
        // EXPECT_EQ fails on NaN, so even a term whose flag marks it as unusable, as with "-/-",
        // must hold the same ordinary value on both sides. The bound 13 must match the length of
        // the two arrays.
        for (int k = 0; k < 13; ++k) EXPECT_EQ(xs[k], ys[k]) << where << " term " << k;
        EXPECT_EQ(x.meansOk, y.meansOk) << where;
        EXPECT_EQ(x.d1Ok, y.d1Ok) << where;
        EXPECT_EQ(x.dsOk, y.dsOk) << where;
      }
    }
  }
}
