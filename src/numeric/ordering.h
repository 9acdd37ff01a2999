// The one ascending order of the program's sorts: a three-way comparison
// and the sort of an array by it.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace qvl {

// -1 when a < b, 0 when a == b, else 1 (also for every comparison that
// involves a NaN, so that a sort by it stays inside the array).
template <class T>
int CompareAscending(const T& a, const T& b) {
  if (a < b) return -1;
  if (a == b) return 0;
  return 1;
}

// Sorts data[0 .. n-1] ascending by CompareAscending (with the C library's
// qsort, whose order of equal values the results rely on).
template <class T>
void SortAscending(T* data, std::size_t n) {
  std::qsort(data, n, sizeof(T), [](const void* a, const void* b) {
    return CompareAscending(*static_cast<const T*>(a), *static_cast<const T*>(b));
  });
}

}  // namespace qvl
