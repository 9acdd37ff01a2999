// Timed runs of the population-structure analyses on a data set: the AMOVA
// (design, observed tables and permutation tests) and the principal
// components (matrix, analysis).
//
// Usage: structure_bench [permutations (1000)] [data file in data/ ("large")]
//                        [threads (0: every available core)]
// The data file "large" is the generated set of 1,350 individuals in 79
// populations at 678 loci (qvlbench::WriteLargeDataFile).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "amova/amova.h"
#include "amova/amovahelpers.h"
#include "benchsupport.h"
#include "core/analysedataobj.h"
#include "numeric/workers.h"
#include "pca/pca.h"
#include "pca/pcahelpers.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int permutations = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string file = argc > 2 ? argv[2] : "large";
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
  char folder[] = "/tmp/structure_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::unique_ptr<AnalyseDataObj> data = qvlbench::LoadInFolder(folder, file);
  if (!data) return 1;
  const Datensatz& set = *data->DataSet;

  auto start = std::chrono::steady_clock::now();
  const qvl::amova::Design design = AmovaDesign(set, nullptr, false);
  const double designTime = Seconds(start);
  start = std::chrono::steady_clock::now();
  const qvl::amova::Result amova = qvl::amova::Run(design, permutations, 1, threads);
  const double amovaTime = Seconds(start);
  std::printf(
      "AMOVA %s: %zu individuals, %zu loci; design %.3f s, %d permutations on %d threads %.3f s "
      "(Phi_ST %.6f, p %.4f)\n",
      file.c_str(), design.population.size(), design.loci.size(), designTime, permutations, qvl::ThreadCount(threads),
      amovaTime, amova.total.PhiOf(qvl::amova::kPhiST), amova.pTotal[qvl::amova::kAmongPopulations]);

  if (!qvl::pca::Available()) {
    std::printf("PCA: not available in this build (no Eigen 3)\n");
    return 0;
  }
  start = std::chrono::steady_clock::now();
  const PcaMatrix m = PcaMatrixOf(set);
  const double matrixTime = Seconds(start);
  start = std::chrono::steady_clock::now();
  const qvl::pca::Result pca = qvl::pca::Compute(m.matrix, 10, 3, threads);
  const double pcaTime = Seconds(start);
  std::printf(
      "PCA %s: %d individuals x %d alleles; matrix %.3f s, analysis %.3f s (%zu positive eigenvalues, "
      "first %.6f)\n",
      file.c_str(), m.matrix.rows, m.matrix.cols, matrixTime, pcaTime, pca.eigenvalues.size(),
      pca.eigenvalues.empty() ? 0.0 : pca.eigenvalues[0]);
  return 0;
}
