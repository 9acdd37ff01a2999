// Streaming confidence bounds: two short ascending arrays hold the k
// largest and the k smallest values handed over so far.
#include "fstat/cconfidenz.h"

#include "numeric/ordering.h"

namespace {

// Ascending insertion sort by qvl::CompareAscending. Only one entry changes between
// two sorts, so this costs O(k); it stays inside the array for any input,
// NaN included.
void SortAscending(std::vector<double>& v) {
  for (std::size_t i = 1; i < v.size(); ++i) {
    double x = v[i];
    std::size_t j = i;
    while (j > 0 && qvl::CompareAscending(v[j - 1], x) > 0) {
      v[j] = v[j - 1];
      --j;
    }
    v[j] = x;
  }
}

}  // namespace

int CConfidenz::Init(int n) {
  upper.clear();
  lower.clear();
  if (n <= 0) {
    if (size <= 0) return -10;
    size = last = expected = given = filled = 0;
    sum = 0.0;
    return 0;
  }
  size = static_cast<int>(0.025 * n + 1.0);
  last = size - 1;
  expected = n;
  given = filled = 0;
  sum = 0.0;
  upper.assign(static_cast<std::size_t>(size), upperStart);
  lower.assign(static_cast<std::size_t>(size), lowerStart);
  return 10;
}

int CConfidenz::DatenUebergabe(double x) {
  if (expected <= 0) return -1;
  if (given >= expected) return -2;
  ++given;
  upper[static_cast<std::size_t>(last - filled)] = x;
  lower[static_cast<std::size_t>(filled)] = x;
  sum += x;
  if (filled < last) {
    ++filled;
    return 0;
  }
  SortAscending(upper);
  SortAscending(lower);
  return 0;
}

int CConfidenz::GetIntervall95(double& upperBound, double& lowerBound) const {
  if (expected <= 0 || given != expected || size < 2) return -1;
  upperBound = upper[1];
  lowerBound = lower[static_cast<std::size_t>(last - 1)];
  return 0;
}

int CConfidenz::GetIntervall99(double& upperBound, double& lowerBound) const {
  if (expected <= 0 || size < 2) return -1;
  int o = static_cast<int>(0.005 * expected);
  if (o > last) o = last;
  upperBound = upper[static_cast<std::size_t>(last - o)];
  lowerBound = lower[static_cast<std::size_t>(o)];
  return 0;
}
