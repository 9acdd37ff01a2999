/*
 * Computes a population's jackknife cut, held within 1 to 79: 25 individuals at 0.1 give 2.
 */
#include "core/settings.h"

int JackknifeCut(int n, double fraction) {
  const double t = n * fraction;
  if (t < 1.0) return 1;
  if (t >= 79.0) return 79;
  return static_cast<int>(t);
}
