// One locus: per-population chromosome arrays, names and repeat structure.
#include "model/lociclass.h"

namespace {

// The capacity given here is final, because AddTier refuses chromosomes instead of growing the
// array. used stays 0, so the first chromosome added overwrites the preset.
ChromosomeArray MakeArray(int capacity, std::int32_t preset) {
  ChromosomeArray a;
  a.entries.assign(static_cast<std::size_t>(capacity > 0 ? capacity : 0), 0);
  // Entry 0 is preset so that a population without chromosomes reads as
  // group 0 with a missing allele.
  if (!a.entries.empty()) a.entries[0] = preset;
  return a;
}

}  // namespace

// Both arrays get the same capacity, which lets AddTier test only the allele array before writing
// to both.
int LociObj::AddPopulation(const char* popName, int capacity) {
  popData.push_back(MakeArray(capacity, -1));
  popInfo.push_back(MakeArray(capacity, 0));
  popNames.emplace_back(popName != nullptr ? popName : "");
  numPops += 1;
  return numPops;
}

int LociObj::AddTier(int p, int size, int info) {
  if (p < 1 || p > numPops) return -10;
  ChromosomeArray& data = popData[static_cast<std::size_t>(p - 1)];
  ChromosomeArray& inf = popInfo[static_cast<std::size_t>(p - 1)];
  if (data.used >= data.capacity()) return -20;
  data.entries[static_cast<std::size_t>(data.used)] = size;
  inf.entries[static_cast<std::size_t>(data.used)] = info;
  data.used += 1;
  // The two fill counts must stay equal, since readers of sizes and of information words each
  // check their own array.
  inf.used = data.used;
  return 0;
}

int LociObj::AddTier(int p, int size1, int size2, int info) {
  if (p < 1 || p > numPops) return -10;
  ChromosomeArray& data = popData[static_cast<std::size_t>(p - 1)];
  ChromosomeArray& inf = popInfo[static_cast<std::size_t>(p - 1)];
  // Both entries must fit or nothing is written, so an individual is never split. With capacity 5
  // and 4 used, 4 + 1 >= 5 gives -20, although a single chromosome would still fit.
  if (data.used + 1 >= data.capacity()) return -20;
  const std::size_t k = static_cast<std::size_t>(data.used);
  data.entries[k] = size1;
  data.entries[k + 1] = size2;
  inf.entries[k] = info;
  inf.entries[k + 1] = info;
  data.used += 2;
  inf.used = data.used;
  return 0;
}

int LociObj::GetAnzDatenChromosome(int p) const {
  if (p < 1 || p > numPops) return -1;
  return popData[static_cast<std::size_t>(p - 1)].used;
}

int LociObj::GetDataChromosom(int p, int k) const {
  if (p < 1 || p > numPops) return -1;
  const ChromosomeArray& data = popData[static_cast<std::size_t>(p - 1)];
  // The limit is the filled part, not the capacity, so the preset in entry 0 of an unfilled
  // population is not reached here; the caller gets -1 either way.
  if (k < 0 || k >= data.used) return -1;
  return data.entries[static_cast<std::size_t>(k)];
}

int LociObj::GetInfoChromosom(int p, int k) const {
  if (p < 1 || p > numPops) return -1;
  const ChromosomeArray& inf = popInfo[static_cast<std::size_t>(p - 1)];
  if (k < 0 || k >= inf.used) return -1;
  return inf.entries[static_cast<std::size_t>(k)];
}

int LociObj::isHaploid(int p, int k) const {
  const int info = GetInfoChromosom(p, k);
  // The sign is tested first because -1 & 1 is 1, which would turn a bad index into a haploid
  // chromosome.
  return info < 0 ? 0 : (info & 1);
}

int LociObj::GetGroupNummer(int p, int k) const {
  const int info = GetInfoChromosom(p, k);
  // An information word of 7 gives group 3, with the remaining bit as the haploid flag.
  return info < 0 ? 0 : (info >> 1);
}

// Only the first information word of each population is looked at, so it stands for the whole
// population. It is read without checking used, so an unfilled population counts as group 0. A
// result of 0 means either group 0 or not found.
int LociObj::TestGroup(int g) const {
  for (const ChromosomeArray& inf : popInfo) {
    const int group = inf.entries.empty() ? 0 : (inf.entries[0] >> 1);
    if (group == g) return g;
  }
  return 0;
}

std::string LociObj::GetPopName(int p) const {
  if (p < 1 || p > numPops) return std::string();
  return popNames[static_cast<std::size_t>(p - 1)];
}

int LociObj::SetLociRepeatMuster(int v) {
  const int old = repeatMotif;
  repeatMotif = v;
  return old;
}

int LociObj::SetLociRepeatRest(int v) {
  const int old = repeatRest;
  repeatRest = v;
  return old;
}

// Adds to whatever the counter already holds and leaves its rows in order of arrival, so the
// caller clears it before and sorts it after as needed. The result is 0 even for a bad population.
int LociObj::AllelCountP(AllelCount& counter, int p) const {
  if (p < 0 || p > numPops) return 0;
  const int first = p == 0 ? 1 : p;
  const int last = p == 0 ? numPops : p;
  for (int q = first; q <= last; ++q) {
    const ChromosomeArray& data = popData[static_cast<std::size_t>(q - 1)];
    const ChromosomeArray& inf = popInfo[static_cast<std::size_t>(q - 1)];
    for (int k = 0; k < data.used; ++k) {
      // Missing alleles are passed on too, because AddAllel pairs chromosomes by call order. When
      // pooling, a population with 3 entries would pair its last one with the first of the next
      // population.
      counter.AddAllel(data.entries[static_cast<std::size_t>(k)], inf.entries[static_cast<std::size_t>(k)] & 1);
    }
  }
  return 0;
}
