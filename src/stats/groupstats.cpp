// Averages of per-population statistics over the populations of one group
// at one locus, and the data-set wrappers that reach them by locus number.
#include <cstddef>

#include "model/lociclass.h"
#include "stats/rdvalues.h"

namespace {

// Not computable: no population of the group gives a value.
constexpr long double kNoValue = -1.0L;
// A group average asked for a locus without populations.
constexpr long double kNoPopulations = -1.5L;
// Locus number beyond the last locus.
constexpr long double kBadLocus = -2.0L;
// Locus number beyond the last locus, for the group extremes.
constexpr long double kBadLocusExtreme = -3.0L;

// The counter of population p at the locus, or null when the table does not
// reach it.
const AllelCount* CounterOf(const CounterTable& counters, int p, int locus) {
  if (p < 0 || static_cast<std::size_t>(p) >= counters.size() || locus < 1) return nullptr;
  const CounterRow& row = counters[static_cast<std::size_t>(p)];
  if (static_cast<std::size_t>(locus) > row.size()) return nullptr;
  return &row[static_cast<std::size_t>(locus - 1)];
}

// Mean of value(counter) >= 0 over the populations of group g.
template <typename Value>
long double GroupMean(const LociObj& locusObj, const CounterTable& counters, int locus, int g, Value value) {
  if (locusObj.numPops < 1) return kNoPopulations;
  long double sum = 0;
  int n = 0;
  for (int p = 1; p <= locusObj.numPops; ++p) {
    if (locusObj.GetGroupNummer(p, 0) != g) continue;
    const AllelCount* c = CounterOf(counters, p, locus);
    if (c == nullptr) continue;
    const long double v = value(*c);
    if (v < 0) continue;
    sum += v;
    ++n;
  }
  return n > 0 ? sum / n : kNoValue;
}

}  // namespace

// Locus numbers outside 1 ... numLoci are answered with the sentinels (a
// number below 1 is treated as out of range rather than read before the
// first locus).
bool Datensatz::BadLocus(int i) const { return i < 1 || i > numLoci; }

long double LociObj::CalcHet(const CounterTable& counters, int locus, int g) const {
  return GroupMean(*this, counters, locus, g, [](const AllelCount& c) { return c.CalcHet(); });
}

long double LociObj::CalcVar(const CounterTable& counters, int locus, int g) const {
  return GroupMean(*this, counters, locus, g, [](const AllelCount& c) { return c.CalcVar(c.CalcMean()); });
}

long double LociObj::CalcMean(const CounterTable& counters, int locus, int g) const {
  return GroupMean(*this, counters, locus, g, [](const AllelCount& c) { return c.CalcMean(); });
}

long double LociObj::CalcRDHet(const CounterTable& counters, int locus, int g) const {
  return GroupMean(*this, counters, locus, g, [](const AllelCount& c) { return qvl::RDHet(c); });
}

long double LociObj::CalcRDVar(const CounterTable& counters, int locus, int g) const {
  return GroupMean(*this, counters, locus, g, [](const AllelCount& c) { return qvl::RDVar(c); });
}

long double LociObj::CalcMin(const CounterTable& counters, int locus, int g) const {
  if (numPops < 1) return kBadLocus;
  int smallest = 100000;
  bool found = false;
  for (int p = 1; p <= numPops; ++p) {
    if (GetGroupNummer(p, 0) != g) continue;
    const AllelCount* c = CounterOf(counters, p, locus);
    if (c == nullptr || c->minAllele < 0) continue;
    if (c->minAllele < smallest) smallest = c->minAllele;
    found = true;
  }
  return found ? smallest : kNoValue;
}

long double LociObj::CalcMax(const CounterTable& counters, int locus, int g) const {
  if (numPops < 1) return kBadLocus;
  int largest = 0;
  bool found = false;
  for (int p = 1; p <= numPops; ++p) {
    if (GetGroupNummer(p, 0) != g) continue;
    const AllelCount* c = CounterOf(counters, p, locus);
    if (c == nullptr || c->maxAllele < 0) continue;
    if (c->maxAllele > largest) largest = c->maxAllele;
    found = true;
  }
  return found ? largest : kNoValue;
}

long double Datensatz::CalcHet(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocus : Locus(i).CalcHet(counters, i, g);
}

long double Datensatz::CalcVar(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocus : Locus(i).CalcVar(counters, i, g);
}

long double Datensatz::CalcMean(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocus : Locus(i).CalcMean(counters, i, g);
}

long double Datensatz::CalcRDHetG(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocus : Locus(i).CalcRDHet(counters, i, g);
}

long double Datensatz::CalcRDVarG(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocus : Locus(i).CalcRDVar(counters, i, g);
}

long double Datensatz::CalcMin(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocusExtreme : Locus(i).CalcMin(counters, i, g);
}

long double Datensatz::CalcMax(const CounterTable& counters, int i, int g) const {
  return BadLocus(i) ? kBadLocusExtreme : Locus(i).CalcMax(counters, i, g);
}
