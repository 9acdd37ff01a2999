// The logarithm of the gamma function for code on worker threads.
#pragma once

#include <math.h>

namespace qvl {

// ln |Γ(x)|. std::lgamma stores the sign of Γ(x) in the process-wide
// signgam, which threads evaluating at the same time would race on; the
// reentrant form hands the sign back instead.
inline double LogGamma(double x) {
  int sign = 0;
  return ::lgamma_r(x, &sign);
}

}  // namespace qvl
