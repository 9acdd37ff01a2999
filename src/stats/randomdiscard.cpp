// Random discarding of inbred individuals and allelic richness by rarefaction.
#include "model/lociclass.h"

void AllelCount::StartRD(int replicates) {
  rdSumHet = 0.0;
  rdSumVar = 0.0;
  rdSumMean = 0.0;
  rdSumAlleles = 0.0;
  rdReplicates = replicates;
  rdDrawn = 0;
  rdDone = 0;
  rdCounts.assign(alleles.size(), AlleleEntry{});
  for (std::size_t i = 0; i < alleles.size(); ++i) rdCounts[i].size = alleles[i].size;
}

void AllelCount::DataTestRD() {
  for (AlleleEntry& row : rdCounts) row.count = 0;
}
