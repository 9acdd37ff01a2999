// The counting kernel of the individual pair walk, written once for any
// width of integer vectors (the Ops type supplies the operations on 16-bit
// lanes). Included by the files that instantiate it for one instruction
// set; everything here has internal linkage.
#pragma once

#include <cstdint>

#include "distance/indpairs.h"

namespace qvl {
namespace dist {
namespace {

// Class bits of a drawn locus.
constexpr std::int16_t kTyped = 1;
constexpr std::int16_t kHet = 2;  // two alleles (frequencies 1/2)
constexpr std::int16_t kTwo = 4;  // two copies: Ds applies
constexpr std::int16_t kHom = 8;  // homozygote: Jx' = 1 (a heterozygote has Jx' = 0)
constexpr std::int16_t kMeanOk = 16;

// Drawn loci are padded to a multiple of the widest vector.
constexpr int kPadding = 16;
// Steps per chunk: 16-bit lane counters grow by at most 4 per step, so they
// are emptied into 64-bit sums every kChunk steps.
constexpr int kChunk = 4096;

// Lanes whose class bits hold `bit` (all ones), others 0.
template <class Ops>
typename Ops::V Mask(typename Ops::V flags, std::int16_t bit) {
  const typename Ops::V m = Ops::Set16(bit);
  return Ops::Eq16(Ops::And(flags, m), m);
}

// Sum of 16-bit lane counters (each below 2^15), in 32-bit pairs.
template <class Ops>
std::int64_t Sum16(typename Ops::V v) {
  return Ops::Sum32(Ops::Madd16(v, Ops::Set16(1)));
}

// Counts of one pair over `count` drawn loci (a multiple of the lane count)
// from the four columns of each individual (rows, rows, class bits, centred
// twice-means; column k starts at k * padded).
template <class Ops>
void CountPairKernel(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
  using V = typename Ops::V;
  const V one = Ops::Set16(1);
  const V zero = Ops::Zero();
  constexpr int step = Ops::kLanes;
  for (int from = 0; from < count; from += step * kChunk) {
    const int to = from + step * kChunk < count ? from + step * kChunk : count;
    // Shared alleles split by class pair: X heterozygote pairs, Y pairs of
    // single alleles, Z mixed pairs; A, 4S, 4K and Q follow from them.
    V nE = zero, sX = zero, sY = zero, sZ = zero, sU = zero, nDs = zero, sDsK4 = zero, sJa = zero, sJb = zero,
      sC0 = zero, sC1 = zero, nMeans = zero, dad32 = zero, dmu64 = zero;
    for (int d = from; d < to; d += step) {
      const V a0 = Ops::Load(a + d), a1 = Ops::Load(a + padded + d);
      const V fa = Ops::Load(a + 2 * padded + d), ma = Ops::Load(a + 3 * padded + d);
      const V b0 = Ops::Load(b + d), b1 = Ops::Load(b + padded + d);
      const V fb = Ops::Load(b + 2 * padded + d), mb = Ops::Load(b + 3 * padded + d);

      // Equal rows, 0..4 (each comparison gives -1).
      V raw = Ops::Add16(Ops::Eq16(a0, b0), Ops::Eq16(a0, b1));
      raw = Ops::Add16(raw, Ops::Eq16(a1, b0));
      raw = Ops::Sub16(zero, Ops::Add16(raw, Ops::Eq16(a1, b1)));

      const V n = Ops::And(Mask<Ops>(fa, kTyped), Mask<Ops>(fb, kTyped));
      const V hetA = Mask<Ops>(fa, kHet), hetB = Mask<Ops>(fb, kHet);
      const V hh = Ops::And(hetA, hetB);
      const V ss = Ops::AndNot(Ops::Or(hetA, hetB), n);
      const V mixed = Ops::AndNot(Ops::Or(hh, ss), n);
      // A single allele is stored twice: any equal comparison is one shared allele.
      const V any = Ops::And(Ops::Gt16(raw, zero), one);
      const V X = Ops::And(hh, raw);
      const V Y = Ops::And(ss, any);
      const V Z = Ops::And(mixed, any);
      const V A = Ops::Or(X, Ops::Or(Y, Z));

      nE = Ops::Add16(nE, Ops::And(n, one));
      sX = Ops::Add16(sX, X);
      sY = Ops::Add16(sY, Y);
      sZ = Ops::Add16(sZ, Z);
      // U = alleles of both (1 or 2 each) minus the shared ones.
      const V alleles = Ops::Sub16(Ops::Sub16(Ops::Add16(one, one), hetA), hetB);
      sU = Ops::Add16(sU, Ops::And(n, Ops::Sub16(alleles, A)));
      sC0 = Ops::Add16(sC0, Ops::And(Ops::And(n, Ops::Eq16(A, zero)), one));
      sC1 = Ops::Add16(sC1, Ops::And(Ops::Eq16(X, one), one));

      const V ds = Ops::And(Mask<Ops>(fa, kTwo), Mask<Ops>(fb, kTwo));
      nDs = Ops::Add16(nDs, Ops::And(ds, one));
      // 4K = X + 4Y + 2Z.
      const V Y2 = Ops::Add16(Y, Y);
      const V K4 = Ops::Add16(X, Ops::Add16(Ops::Add16(Y2, Y2), Ops::Add16(Z, Z)));
      sDsK4 = Ops::Add16(sDsK4, Ops::And(ds, K4));
      sJa = Ops::Add16(sJa, Ops::And(Ops::And(ds, Mask<Ops>(fa, kHom)), one));
      sJb = Ops::Add16(sJb, Ops::And(Ops::And(ds, Mask<Ops>(fb, kHom)), one));

      // Means: centred twice-means differ by at most 32767.
      const V both = Ops::And(Mask<Ops>(fa, kMeanOk), Mask<Ops>(fb, kMeanOk));
      nMeans = Ops::Add16(nMeans, Ops::And(both, one));
      const V diff = Ops::And(both, Ops::Sub16(ma, mb));
      const V sign = Ops::Sign16(diff);
      const V absDiff = Ops::Sub16(Ops::Xor(diff, sign), sign);
      dad32 = Ops::Add32(dad32, Ops::Madd16(absDiff, one));
      const V squares = Ops::Madd16(diff, diff);  // non-negative, below 2^31
      dmu64 = Ops::Add64(dmu64, Ops::Low32(squares, zero));
      dmu64 = Ops::Add64(dmu64, Ops::High32(squares, zero));
    }
    const std::int64_t x = Sum16<Ops>(sX), y = Sum16<Ops>(sY), z = Sum16<Ops>(sZ);
    c.eligible += Sum16<Ops>(nE);
    c.A += x + y + z;
    c.U += Sum16<Ops>(sU);
    c.S4 += 2 * (x + y + z) + 2 * y;
    c.K4 += x + 4 * y + 2 * z;
    c.ds += Sum16<Ops>(nDs);
    c.dsK4 += Sum16<Ops>(sDsK4);
    c.jxa += Sum16<Ops>(sJa);
    c.jxb += Sum16<Ops>(sJb);
    c.halfQ += x + 2 * y;
    c.rootQ += z;
    c.chordZero += Sum16<Ops>(sC0);
    c.chordHalf += Sum16<Ops>(sC1);
    c.means += Sum16<Ops>(nMeans);
    c.dad2 += Ops::Sum32(dad32);
    c.dmu4 += Ops::Sum64(dmu64);
  }
}

}  // namespace
}  // namespace dist
}  // namespace qvl
