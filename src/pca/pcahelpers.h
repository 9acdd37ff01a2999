// The steps of the principal-components run: free functions used inside
// src/pca and by its tests.
#pragma once

#include <string>
#include <vector>

#include "model/lociclass.h"
#include "pca/pca.h"

// The individual x allele matrix of a data set with the names of its rows
// and columns: individuals in data order, per locus one column per allele
// size (ascending) named "locus.size".
struct PcaMatrix {
  qvl::pca::Matrix matrix;
  std::vector<std::string> names;  // Datensatz::IndividualName of each row
  std::vector<int> population;     // 0-based population of each row
  std::vector<std::string> alleles;
};
PcaMatrix PcaMatrixOf(const Datensatz& data);
