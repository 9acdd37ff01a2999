// The steps of the AMOVA run: free functions used inside src/amova, by the
// command line (the check of the regions file before any analysis) and by
// the tests.
#pragma once

#include <string>
#include <vector>

#include "amova/amova.h"
#include "model/lociclass.h"

// The analysis's view of a data set: individuals in data order, per locus
// the typed ones with their gene copies (one for a haploid-marked
// individual), optionally nested in regions.
qvl::amova::Design AmovaDesign(const Datensatz& data, const qvl::amova::Regions* regions, bool sizeDistance);
// The population names in data order.
std::vector<std::string> PopulationNames(const Datensatz& data);
