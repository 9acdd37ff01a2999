/*
 * Serves factorials from a table filled only as far as the largest n asked for, and multiplies out
 * runs of integers directly. calc checks the range and lets calcValue extend the table, which
 * setupTable resizes first.
 */
#include "numeric/cfactorial.h"

long double CFactorial::calc(long n) {
  if (n < 0) return -1.0L;
  if (n > 125) return -2.0L;
  if (static_cast<long>(table_.size()) <= n) calcValue(n);
  return table_[static_cast<std::size_t>(n)];
}

long double CFactorial::Range(long a, long b) const {
  if (a == 0) return 0.0L;
  if (b < a + 1) return static_cast<long double>(a);
  long double product = 1.0L;
  for (long i = a; i <= b; ++i) product *= static_cast<long double>(i);
  return product;
}

void CFactorial::calcValue(long n) {
  if (n < 2) {
    setupTable(1);
    return;
  }
  long start = 2;
  long double running = 1.0L;
  // Resumes from the last stored entry: with 0! to 4! held and n = 6, start is 5 and running 24,
  // so 120 and 720 are added.
  if (table_.size() >= 3) {
    start = static_cast<long>(table_.size());
    running = table_.back();
  }
  setupTable(n);
  for (long i = start; i <= n; ++i) {
    running *= static_cast<long double>(i);
    table_[static_cast<std::size_t>(i)] = static_cast<double>(running);
  }
}

void CFactorial::setupTable(long n) {
  bool wasEmpty = table_.empty();
  table_.resize(static_cast<std::size_t>(n + 1), 0.0);
  if (wasEmpty) {
    table_[0] = 1.0;
    if (table_.size() > 1) table_[1] = 1.0;
  }
}
