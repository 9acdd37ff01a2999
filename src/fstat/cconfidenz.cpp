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

// The same order when only v[0] is out of place (the rest ascending): it
// moves up past every entry it compares above, where the insertion sort
// leaves it.
void SortFirstIntoPlace(std::vector<double>& v) {
  const double x = v[0];
  std::size_t j = 0;
  while (j + 1 < v.size() && qvl::CompareAscending(x, v[j + 1]) > 0) {
    v[j] = v[j + 1];
    ++j;
  }
  v[j] = x;
}

// The same order when only the last entry is out of place.
void SortLastIntoPlace(std::vector<double>& v) {
  std::size_t j = v.size() - 1;
  const double x = v[j];
  while (j > 0 && qvl::CompareAscending(v[j - 1], x) > 0) {
    v[j] = v[j - 1];
    --j;
  }
  v[j] = x;
}

}  // namespace

int CConfidenz::Init(int n) {
  upper.clear();
  lower.clear();
  if (n <= 0) {
    if (size <= 0) return -10;
    size = last = expected = given = filled = 0;
    sum = 0.0;
    unordered = false;
    return 0;
  }
  size = static_cast<int>(0.025 * n + 1.0);
  last = size - 1;
  expected = n;
  given = filled = 0;
  sum = 0.0;
  unordered = false;
  upper.assign(static_cast<std::size_t>(size), upperStart);
  lower.assign(static_cast<std::size_t>(size), lowerStart);
  return 10;
}

int CConfidenz::DatenUebergabe(double x) {
  if (expected <= 0) return -1;
  if (given >= expected) return -2;
  ++given;
  if (x != x) unordered = true;
  upper[static_cast<std::size_t>(last - filled)] = x;
  lower[static_cast<std::size_t>(filled)] = x;
  sum += x;
  if (filled < last) {
    ++filled;
    return 0;
  }
  if (given == size || unordered) {
    // The first full arrays (filled in arrival order), or arrays holding a
    // NaN, which compares above everything in both directions.
    SortAscending(upper);
    SortAscending(lower);
    return 0;
  }
  // Sorted since: only the new value, in upper[0] and lower[last], is out of place.
  SortFirstIntoPlace(upper);
  SortLastIntoPlace(lower);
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
