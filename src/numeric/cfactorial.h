// Factorials for the rarefaction of allelic richness: a table of n! that
// grows on demand (up to 125!) and products of consecutive integers beyond it.
#pragma once

#include <vector>

class CFactorial {
 public:
  // n! from the table, extending it when needed; -1 for n < 0, -2 for n > 125.
  long double calc(long n);
  // a * (a+1) * ... * b in extended precision; a when b < a + 1; 0 when a is 0.
  long double Range(long a, long b) const;
  // Extends the table so that it holds entries 0 ... n.
  void calcValue(long n);
  // Resizes the table to n + 1 entries (new entries 0); an empty table gets 0! = 1! = 1.
  void setupTable(long n);
  // Entries currently stored.
  std::size_t size() const { return table_.size(); }

 private:
  std::vector<double> table_;  // entry n is n!
};
