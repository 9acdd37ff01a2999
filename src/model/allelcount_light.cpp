// Three-row counters for single individuals.
#include "model/allelcount_light.h"

namespace {
// Two sizes and the free row a counter always keeps.
constexpr int kIndividualRows = 3;
}  // namespace

AllelCount IndividualCounter(int first, int second, int haploidFlag) {
  AllelCount c;
  c.init(kIndividualRows);
  c.AddAllel(first, haploidFlag);
  c.AddAllel(second, haploidFlag);
  c.SortAllele();
  return c;
}

CounterRow AllelCountIndLight(const Datensatz& data, int p, int i) {
  CounterRow row;
  row.reserve(static_cast<std::size_t>(data.numLoci));
  for (int l = 0; l < data.numLoci; ++l) {
    const LociObj& locus = data.loci[static_cast<std::size_t>(l)];
    const int flag = locus.GetInfoChromosom(p, 2 * i) & 1;
    row.push_back(IndividualCounter(locus.GetDataChromosom(p, 2 * i), locus.GetDataChromosom(p, 2 * i + 1), flag));
  }
  return row;
}
