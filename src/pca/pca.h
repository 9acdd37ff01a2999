// Principal components of the individuals: the individual x allele matrix
// of allele frequencies (0, 1/2, 1; 0 or 1 for a haploid-marked
// individual), a missing genotype replaced by the allele's mean, centred and
// not scaled, each individual weighted 1/n (the convention of a duality
// diagram PCA: the eigenvalues are variances with the divisor n).
//
// The eigen-decomposition is Eigen's self-adjoint solver on the smaller of
// the two cross-product matrices (individual by individual or allele by
// allele), so that both many alleles and many individuals stay affordable.
#pragma once

#include <string>
#include <vector>

namespace qvl {
namespace pca {

// Whether this build has the linear-algebra library (Eigen 3).
bool Available();

// The matrix to analyse, row-major; NaN marks a cell of an untyped locus.
struct Matrix {
  int rows = 0;
  int cols = 0;
  std::vector<double> values;
};

struct Result {
  std::vector<double> eigenvalues;  // the positive ones, largest first
  double totalVariance = 0;         // the sum of all eigenvalues (the trace)
  int scoreAxes = 0;                // columns of scores (axes beyond the positive ones are NaN)
  int loadingAxes = 0;
  std::vector<double> scores;    // rows x scoreAxes, row-major: the individuals' coordinates
  std::vector<double> loadings;  // cols x loadingAxes, row-major: the unit-length allele loadings
};

// The analysis, the cross product formed on `threads` threads (0: every
// available core; the result is the same for every count); each axis's
// sign is chosen so that its largest loading is positive.
Result Compute(const Matrix& x, int scoreAxes = 10, int loadingAxes = 3, int threads = 1);

}  // namespace pca
}  // namespace qvl
