/*
 * Computes closed-form expectations from a heterozygosity H: theta first, then the allele numbers
 * that follow from it. H = 0 and H near 1 take their own branches, because the allele-number
 * formulas divide by H and by 1 - H.
 */
#include "stats/expalleles.h"

#include <cmath>

int CalcNumberAllelesExp(long double& smm, long double& iam, int n, long double H) {
  smm = -1.0L;
  iam = -1.0L;
  if (n <= 1) return -1;
  if (H < 0) return -2;
  if (H >= 0.99999L) {
    smm = n;
    iam = n;
    return 0;
  }
  if (H == 0) {
    smm = 1;
    iam = 1;
    return 0;
  }
  const long double thetaI = H / (1 - H);
  const long double thetaS = 0.5L * (1 / ((1 - H) * (1 - H)) - 1);
  // H = 0.5 gives thetaI = 1, thetaS = 1.5 and mu = 0.5; with n = 2 both models then yield 1.5
  // alleles.
  const long double mu = ((1 - H) * (1 + thetaS) - 1) / H;
  long double sum = 0;
  for (int i = 1; i < n; ++i) sum += thetaI / (thetaI + i);
  iam = 1 + sum;
  long double product = 1;
  for (int i = 0; i < n; ++i) product *= (thetaS + i) / (thetaS + mu + i);
  smm = (1 - product) * (thetaS + mu) / mu;
  return 0;
}

namespace qvl {

long double ThetaSMM(long double H, int E) {
  if (H < 0) return -1;
  long double h = H;
  if (H > 0.999999L) {
    // Every sampled chromosome different: E + 1 chromosomes with E sizes.
    h = 1 - 2.0L / (static_cast<long double>(E) * (E + 1));
  } else if (H == 0) {
    // Monomorphic: E + 1 chromosomes with one deviating chromosome.
    if (E < 1) return -1;
    h = 2.0L / (E + 1);
  }
  const long double x = 1 - h;
  // The negated test also rejects NaN; H near 1 with E = 0 makes x infinite.
  if (!(x > 0) || !std::isfinite(static_cast<double>(x))) return -1;
  const long double theta = 0.5L * (1 / (x * x) - 1);
  return std::isfinite(static_cast<double>(theta)) ? theta : -1;
}

}  // namespace qvl
