/*
 * Adjusts a family of p-values for multiple testing and combines independent ones into a single
 * test. FisherCombined gathers the statistic and the test count, then gets its p-value from
 * ChiSquareUpperEvenDf. NaN marks undefined input and is skipped in both family functions.
 */
#include "numeric/multitest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "numeric/loggamma.h"

namespace qvl {

std::vector<double> BenjaminiHochberg(const std::vector<double>& p) {
  std::vector<double> q(p.size(), std::numeric_limits<double>::quiet_NaN());
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!std::isnan(p[i])) order.push_back(i);
  // Largest p first; among ties the later index first, which leaves the
  // q-values unchanged (ties end with the same running minimum).
  std::sort(order.begin(), order.end(),
            [&p](std::size_t a, std::size_t b) { return p[a] > p[b] || (p[a] == p[b] && a > b); });
  const double m = static_cast<double>(order.size());
  double running = 1.0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const double rank = m - static_cast<double>(k);
    // The p-values 0.01, 0.04, 0.03 are visited as 0.04, 0.03, 0.01 and give 0.04, 0.045 and 0.03;
    // the running minimum lowers the middle one to 0.04.
    running = std::min(running, p[order[k]] * m / rank);
    q[order[k]] = running;
  }
  return q;
}

double ChiSquareUpperEvenDf(double x, int k) {
  if (std::isnan(x) || k < 1) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0) return 1.0;
  if (std::isinf(x)) return 0.0;
  const double half = x / 2;
  // log of the terms (x/2)^i / i! e^(-x/2), added by log-sum-exp.
  std::vector<double> logs(static_cast<std::size_t>(k));
  double largest = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < k; ++i) {
    logs[static_cast<std::size_t>(i)] = -half + i * std::log(half) - LogGamma(i + 1.0);
    largest = std::max(largest, logs[static_cast<std::size_t>(i)]);
  }
  double sum = 0;
  // Scaling by the largest term makes that term 1, so the sum cannot underflow to 0 before its
  // logarithm is taken.
  for (double term : logs) sum += std::exp(term - largest);
  return std::min(1.0, std::exp(largest + std::log(sum)));
}

FisherResult FisherCombined(const std::vector<double>& p) {
  FisherResult r{0, 0, std::numeric_limits<double>::quiet_NaN()};
  bool zero = false;
  for (double v : p) {
    if (std::isnan(v)) continue;
    ++r.tests;
    // The logarithm is not taken here, but the loop goes on so that tests still counts the
    // remaining p-values.
    if (v <= 0) {
      zero = true;
      continue;
    }
    r.statistic -= 2 * std::log(std::min(v, 1.0));
  }
  if (r.tests == 0) return r;
  if (zero) {
    r.statistic = std::numeric_limits<double>::infinity();
    r.p = 0;
    return r;
  }
  // The test count is k, half the degrees of freedom: 0.5 and 0.5 give a statistic of 2.77 and p
  // of about 0.597.
  r.p = ChiSquareUpperEvenDf(r.statistic, r.tests);
  return r;
}

}  // namespace qvl
