// Quantities derived from an expected heterozygosity under the two
// mutation models: the theta of the stepwise mutation model and the
// expected numbers of alleles in a sample.
#pragma once

// Expected numbers of alleles in a sample of n chromosomes with
// heterozygosity H, under the stepwise mutation model (smm) and the
// infinite alleles model (iam). Returns 0; -1 when n <= 1 and -2 when H < 0,
// both outputs then -1.
int CalcNumberAllelesExp(long double& smm, long double& iam, int n, long double H);

namespace qvl {

// Theta of the stepwise mutation model, 1/2 (1/x^2 - 1) with x = 1 - H',
// for a heterozygosity H of a sample with E effective chromosomes. H' is H
// itself, except that a sample of all different sizes (H > 0.999999) and a
// monomorphic sample (H = 0) are read as if one more chromosome had been
// sampled, so that theta stays finite. -1 when H < 0 or theta would not be
// finite.
long double ThetaSMM(long double H, int E);

}  // namespace qvl
