// CConfidenz: keeps only the extreme values of a stream of numbers, enough
// to give 95 % and 99 % confidence bounds of n values without storing them.
#pragma once

#include <vector>

class CConfidenz {
 public:
  CConfidenz() = default;

  // Prepares for n values (10), empties a prepared object when n <= 0 (0),
  // or reports that an unprepared object was asked to empty (-10).
  int Init(int n);
  // Hands over one value: 0, -1 when not prepared, -2 when n values were
  // given already (x is ignored then).
  int DatenUebergabe(double x);
  // 95 % bounds (the floor(0.025 n)-th value from either end) when exactly
  // n values were given: 0; -1 otherwise, and also when n < 40 (the arrays
  // then hold no value of that rank).
  int GetIntervall95(double& upperBound, double& lowerBound) const;
  // 99 % bounds (the (floor(0.005 n) + 1)-th value from either end): 0;
  // -1 when the object is not prepared or n < 40.
  int GetIntervall99(double& upperBound, double& lowerBound) const;
  // sum / n when all n values were given, else -1.0.
  double Mean() const { return (expected > 0 && given == expected) ? sum / expected : -1.0; }

  std::vector<double> upper;  // largest values seen, ascending; `size` entries
  std::vector<double> lower;  // smallest values seen, ascending; `size` entries
  double sum = 0.0;
  int size = 0;      // k = floor(0.025 n + 1)
  int last = 0;      // k - 1
  int expected = 0;  // n
  int given = 0;
  int filled = 0;          // fill position during the first k - 1 values
  bool unordered = false;  // a NaN was handed over: every later value sorts the whole arrays
  double upperStart = -1.7976931348623157e308;
  double lowerStart = 1.7976931348623157e308;
};
