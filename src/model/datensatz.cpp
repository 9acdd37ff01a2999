// The data set: building, queries and the locus-name header lines.
#include "model/lociclass.h"

#include <cstdio>
#include <utility>

namespace {

// Locus number i lives at loci[i - 1]: with 3 loci, 1 to 3 pass while 0 and 4 fail. The check has
// to come before the subtraction, because i = 0 would otherwise turn into a huge unsigned index.
bool ValidLocus(int i, int numLoci) { return i >= 1 && i <= numLoci; }

}  // namespace

// Clearing before the resize makes every locus start from its defaults; resize alone would keep
// old loci with their genotypes. numLoci has to match loci.size(), since ValidLocus tests against
// it.
int Datensatz::init(int n) {
  if (n < 0) n = 0;
  loci.clear();
  loci.resize(static_cast<std::size_t>(n));
  numLoci = n;
  return n;
}

// Adding the population to each locus in turn keeps its number the same across loci. With no loci
// the result is 0, so init comes first.
int Datensatz::AddPopulation(const char* name, int capacity) {
  int result = 0;
  for (LociObj& locus : loci) {
    result = locus.AddPopulation(name, capacity);
    if (result <= 0) break;
  }
  return result;
}

int Datensatz::AddTier(int locus, int p, int size, int info) {
  if (!ValidLocus(locus, numLoci)) return -10;
  return loci[static_cast<std::size_t>(locus - 1)].AddTier(p, size, info);
}

int Datensatz::AddTier(int locus, int p, int size1, int size2, int info) {
  if (!ValidLocus(locus, numLoci)) return -10;
  return loci[static_cast<std::size_t>(locus - 1)].AddTier(p, size1, size2, info);
}

int Datensatz::SetLociName(int i, const char* s) {
  if (!ValidLocus(i, numLoci)) return -10;
  loci[static_cast<std::size_t>(i - 1)].SetLociName(s != nullptr ? s : "");
  return 0;
}

// A null name becomes an empty one, yet the locus still counts as having a second name (HasName2).
int Datensatz::SetLociName2(int i, const char* s) {
  if (!ValidLocus(i, numLoci)) return -10;
  loci[static_cast<std::size_t>(i - 1)].SetLociName2(s != nullptr ? s : "");
  return 0;
}

int Datensatz::SetLociRepeatMuster(int i, int v) {
  if (!ValidLocus(i, numLoci)) return -2;
  return loci[static_cast<std::size_t>(i - 1)].SetLociRepeatMuster(v);
}

int Datensatz::SetLociRepeatRest(int i, int v) {
  if (!ValidLocus(i, numLoci)) return -2;
  return loci[static_cast<std::size_t>(i - 1)].SetLociRepeatRest(v);
}

// Locus 0 answers for the whole data set, which relies on populations being added through
// AddPopulation above.
int Datensatz::GetPopAnzahl() const { return loci.empty() ? 0 : loci[0].numPops; }

std::string Datensatz::GetPopName(int p) const { return loci.empty() ? std::string() : loci[0].GetPopName(p); }

// p counts from 1 but j from 0. The ID table may be shorter than the data, so both are checked
// against it and a gap yields an empty string.
std::string Datensatz::IndividualId(int p, int j) const {
  if (p < 1 || static_cast<std::size_t>(p) > individualIds_.size() || j < 0) return std::string();
  const std::vector<std::string>& ids = individualIds_[static_cast<std::size_t>(p - 1)];
  return static_cast<std::size_t>(j) < ids.size() ? ids[static_cast<std::size_t>(j)] : std::string();
}

std::string Datensatz::IndividualName(int p, int j) const {
  std::string id = IndividualId(p, j);
  return id.empty() ? IndividualLabel(GetPopName(p), j + 1) : id;
}

// A table holding nothing but empty names is stored as no table, so that HasIndividualIds reports
// false for it.
void Datensatz::SetIndividualIds(std::vector<std::vector<std::string>> ids) {
  bool any = false;
  for (const std::vector<std::string>& population : ids)
    for (const std::string& id : population) any = any || !id.empty();
  individualIds_ = any ? std::move(ids) : std::vector<std::vector<std::string>>();
}

// The name is cut or left-padded to five characters and the number zero-filled to three digits:
// "Berlin", 7 gives "Berli007" and "Rom", 12 gives "  Rom012". Numbers from 1000 on widen the
// label.
std::string IndividualLabel(const std::string& popName, int number) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%5.5s%3.3d", popName.c_str(), number);
  return buf;
}

int Datensatz::GetAnzDatenChromosome(int p) const { return loci.empty() ? -1 : loci[0].GetAnzDatenChromosome(p); }

std::string Datensatz::GetLociName(int i) const {
  if (!ValidLocus(i, numLoci)) return std::string();
  return loci[static_cast<std::size_t>(i - 1)].GetLociName();
}

std::string Datensatz::GetLociName2(int i) const {
  if (!ValidLocus(i, numLoci)) return std::string();
  return loci[static_cast<std::size_t>(i - 1)].GetLociName2();
}

// -2 marks a bad locus number, distinct from the -1 of a locus whose repeat unit was not given.
int Datensatz::GetLociRepeatMuster(int i) const {
  if (!ValidLocus(i, numLoci)) return -2;
  return loci[static_cast<std::size_t>(i - 1)].repeatMotif;
}

int Datensatz::GetLociRepeatRest(int i) const {
  if (!ValidLocus(i, numLoci)) return -2;
  return loci[static_cast<std::size_t>(i - 1)].repeatRest;
}

// Both accessors share standBy_, so references from two bad calls name the same cell. A reference
// to a real locus ends with the next init.
double& Datensatz::AccessInheritanceScalar(int i) {
  if (!ValidLocus(i, numLoci)) {
    standBy_ = -2.0;
    return standBy_;
  }
  return loci[static_cast<std::size_t>(i - 1)].inheritanceScalar;
}

double& Datensatz::AccessMutationRate(int i) {
  if (!ValidLocus(i, numLoci)) {
    standBy_ = -2.0;
    return standBy_;
  }
  return loci[static_cast<std::size_t>(i - 1)].mutationRate;
}

// On -2 out keeps its old value. A 0 vouches only for the locus number; p and k go on unchecked.
int Datensatz::GetChromosomDaten(int locus, int p, int k, int& out) const {
  if (!ValidLocus(locus, numLoci)) return -2;
  out = loci[static_cast<std::size_t>(locus - 1)].GetDataChromosom(p, k);
  return 0;
}

int Datensatz::GetChromosomInfo(int locus, int p, int k, int& out) const {
  if (!ValidLocus(locus, numLoci)) return -2;
  out = loci[static_cast<std::size_t>(locus - 1)].GetInfoChromosom(p, k);
  return 0;
}

int Datensatz::TestGroup(int g) const { return loci.empty() ? 0 : loci[0].TestGroup(g); }

int Datensatz::GetGroupNummer(int p, int k, int locus) const {
  if (!ValidLocus(locus, numLoci)) return 0;
  return loci[static_cast<std::size_t>(locus - 1)].GetGroupNummer(p, k);
}

void Datensatz::LociNamenK(std::FILE* file) const {
  if (file == nullptr) return;
  std::fputc('\t', file);
  for (const LociObj& locus : loci) std::fprintf(file, "%s\t", locus.name.c_str());
  std::fputc('\n', file);
}

void Datensatz::LociNamenK2(std::FILE* file) const {
  if (file == nullptr) return;
  std::fputc('\t', file);
  for (const LociObj& locus : loci) std::fprintf(file, "%s\t", locus.name2.c_str());
  std::fputc('\n', file);
}

// Both forms give each locus two columns: loci A and B yield "\tA\ta\tB\tb\n" with the flag,
// "\tA\t\tB\t\n" without.
void Datensatz::LociNamen(std::FILE* file, int flag) const {
  if (file == nullptr) return;
  for (const LociObj& locus : loci) {
    if (flag != 0) {
      std::fprintf(file, "\t%s\t%s", locus.name.c_str(), locus.name2.c_str());
    } else {
      std::fprintf(file, "\t%s\t", locus.name.c_str());
    }
  }
  std::fputc('\n', file);
}
