// The inbreeding coefficient within one population at one locus, as the
// tabular summary prints it: Weir and Cockerham's f of a single sample,
// 1 - Ho/Hs, with Nei's unbiased within-population diversity Hs.
#pragma once

#include "model/lociclass.h"

namespace qvl {

// Hs and Fis of a counter. Hs is -1 for a counter with haploid copies or
// fewer than two alleles (or too light a weight); Fis is defined (the
// field `defined`) only when Hs > 0 and Ho is defined.
struct PopulationFis {
  long double hs = -1;
  long double fis = 0;
  bool defined = false;
};

inline PopulationFis FisWithinPopulation(const AllelCount& c) {
  PopulationFis out;
  out.hs = (c.isHaploid() || c.numAlleles < 2) ? -1 : c.CalcHsk(true);
  const long double ho = c.CalcHetobs();
  if (out.hs > 0 && ho >= 0) {
    out.fis = 1 - ho / out.hs;
    out.defined = true;
  }
  return out;
}

}  // namespace qvl
