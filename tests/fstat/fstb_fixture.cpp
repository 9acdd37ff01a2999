/*
 * Turns the short population lists of the tests into the shared builder's form and prepares a run
 * with counters built and no permutations.
 */
#include "fstb_fixture.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace fstbtest {

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops) {
  std::vector<qvltest::Pop> shared;
  for (const Pop& pop : pops) {
    qvltest::Pop p{pop.name, {}};
    for (const Ind& ind : pop.inds) p.inds.push_back({qvltest::Info(0, ind.haploid), ind.genotypes});
    shared.push_back(p);
  }
  return qvltest::BuildData(loci, shared);
}

Session::Session(std::unique_ptr<Datensatz> data, int columnFormat, const std::string& dataName)
    : AnalysisRun(std::move(data), columnFormat, dataName) {
  // Counted through obj() because the base class has already taken over the data pointer.
  obj().PopCounts = qvltest::CountersOf(*obj().DataSet);
  obj().PermutationCount = 0;
}

}  // namespace fstbtest
