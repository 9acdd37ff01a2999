#include "pca/pca.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numeric/workers.h"

#ifdef QVL_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace qvl {
namespace pca {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Eigenvalues at most this share of the largest count as zero.
constexpr double kZeroShare = 1e-7;
}  // namespace

#ifndef QVL_HAVE_EIGEN

bool Available() { return false; }
Result Compute(const Matrix&, int, int, int) { return Result(); }

#else

bool Available() { return true; }

// Rows of the cross product one task forms.
constexpr Eigen::Index kBlockRows = 64;

Result Compute(const Matrix& x, int scoreAxes, int loadingAxes, int threads) {
  Result result;
  result.scoreAxes = scoreAxes;
  result.loadingAxes = loadingAxes;
  const Eigen::Index n = x.rows, p = x.cols;
  result.scores.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(scoreAxes), kNaN);
  result.loadings.assign(static_cast<std::size_t>(p) * static_cast<std::size_t>(loadingAxes), kNaN);
  if (n < 2 || p < 1) return result;

  // Centred columns, a missing cell at the column mean (0 once centred).
  Eigen::MatrixXd xc(n, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    double sum = 0;
    long typed = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
      const double v = x.values[static_cast<std::size_t>(i * p + j)];
      if (std::isnan(v)) continue;
      sum += v;
      ++typed;
    }
    const double mean = typed > 0 ? sum / static_cast<double>(typed) : 0.0;
    for (Eigen::Index i = 0; i < n; ++i) {
      const double v = x.values[static_cast<std::size_t>(i * p + j)];
      xc(i, j) = std::isnan(v) ? 0.0 : v - mean;
    }
  }

  // The eigenvectors of the smaller cross product: individual by
  // individual (scores u sqrt(n lambda), loadings Xc' u / sqrt(n lambda)) or
  // allele by allele (loadings v, scores Xc v).
  // Its rows are formed in blocks of a fixed size on the worker threads,
  // so that every entry is the same sum whatever the thread count.
  const bool byIndividual = n <= p;
  const Eigen::Index order = byIndividual ? n : p;
  Eigen::MatrixXd cross(order, order);
  const Eigen::Index blocks = (order + kBlockRows - 1) / kBlockRows;
  const double weight = 1.0 / static_cast<double>(n);
  WorkerPool pool(std::max(1, std::min(ThreadCount(threads), static_cast<int>(blocks))));
  pool.Start(static_cast<int>(blocks), [&](int block, int) {
    const Eigen::Index first = block * kBlockRows, rows = std::min(kBlockRows, order - first);
    if (byIndividual)
      cross.middleRows(first, rows).noalias() = weight * (xc.middleRows(first, rows) * xc.transpose());
    else
      cross.middleRows(first, rows).noalias() = weight * (xc.middleCols(first, rows).transpose() * xc);
  });
  pool.Finish();
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(cross);
  const Eigen::VectorXd& values = solver.eigenvalues();  // ascending
  const Eigen::Index size = values.size();
  result.totalVariance = xc.squaredNorm() / static_cast<double>(n);
  const double largest = values(size - 1);
  for (Eigen::Index k = size - 1; k >= 0 && largest > 0 && values(k) > kZeroShare * largest; --k)
    result.eigenvalues.push_back(values(k));

  const int axes = static_cast<int>(result.eigenvalues.size());
  const int wanted = std::max(scoreAxes, loadingAxes) < axes ? std::max(scoreAxes, loadingAxes) : axes;
  for (int a = 0; a < wanted; ++a) {
    const Eigen::VectorXd vector = solver.eigenvectors().col(size - 1 - a);
    const double lambda = result.eigenvalues[static_cast<std::size_t>(a)];
    Eigen::VectorXd scores, loadings;
    if (byIndividual) {
      const double s = std::sqrt(static_cast<double>(n) * lambda);
      scores = vector * s;
      loadings = xc.transpose() * vector / s;
    } else {
      loadings = vector;
      scores = xc * vector;
    }
    Eigen::Index top = 0;
    loadings.cwiseAbs().maxCoeff(&top);
    const double sign = loadings(top) < 0 ? -1.0 : 1.0;
    if (a < scoreAxes)
      for (Eigen::Index i = 0; i < n; ++i)
        result.scores[static_cast<std::size_t>(i * scoreAxes + a)] = sign * scores(i);
    if (a < loadingAxes)
      for (Eigen::Index j = 0; j < p; ++j)
        result.loadings[static_cast<std::size_t>(j * loadingAxes + a)] = sign * loadings(j);
  }
  return result;
}

#endif

}  // namespace pca
}  // namespace qvl
