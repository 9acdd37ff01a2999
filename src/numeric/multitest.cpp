#include "numeric/multitest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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
    running = std::min(running, p[order[k]] * m / rank);
    q[order[k]] = running;
  }
  return q;
}

}  // namespace qvl
