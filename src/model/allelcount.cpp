// Counting and basic queries of the allele counter.
#include <algorithm>
#include <cstdio>

#include "model/lociclass.h"
#include "numeric/ordering.h"

namespace {

constexpr int kTableStep = 40;  // rows added each time the allele table fills up

}  // namespace

AllelCount::AllelCount() = default;

void AllelCount::ResetCounts() {
  std::vector<AlleleEntry>().swap(rdCounts);
  numAlleles = 0;
  numCopies = -1;
  weight = -1;
  rdDrawn = 0;
  numHetero = 0;
  numPositions = 0;
  pendingAllele = -1;
  maxAllele = -1;
  minAllele = -1;
  rdReplicates = 0;
  rdDone = 0;
  rdSumHet = -1.0;
  rdSumVar = -1.0;
  rdSumMean = -1.0;
  rdSumAlleles = -1.0;
}

void AllelCount::init(int c) {
  std::vector<AlleleEntry>().swap(alleles);
  capacity_ = c > 0 ? c : 0;
  ResetCounts();
}

void AllelCount::Clr() {
  alleles.clear();  // keeps the memory for the next replicate
  ResetCounts();
}

void AllelCount::PairChromosome(int size) {
  // Every call is one chromosome, two per individual in succession.
  if (numPositions % 2 == 0) {
    numPositions += 1;
    pendingAllele = size;
  } else {
    if (pendingAllele < 0 && size < 0) numPositions -= 2;  // untyped individual
    if (size >= 0 && pendingAllele >= 0 && size != pendingAllele) numHetero += 1;
    numPositions += 1;
    pendingAllele = -1;
  }
}

void AllelCount::AddCopy(int row, int size, int w) {
  if (numAlleles == 0) {
    alleles.assign(1, AlleleEntry{size, 1});
    numAlleles = 1;
    numCopies = 1;
    weight = w;
    minAllele = size;
    maxAllele = size;
  } else if (row < numAlleles) {
    alleles[static_cast<std::size_t>(row)].count += 1;
    numCopies += 1;
    weight += w;
    return;
  } else {
    alleles.push_back(AlleleEntry{size, 1});
    numCopies += 1;
    weight += w;
    numAlleles += 1;
    if (size < minAllele) minAllele = size;
    if (size > maxAllele) maxAllele = size;
  }
  // The table grows by a fixed step as soon as it is full, so one free row
  // always remains (a table of zero rows gets its first step here).
  while (numAlleles >= capacity_) capacity_ += kTableStep;
}

void AllelCount::AddAllel(int size, int haploidFlag) {
  PairChromosome(size);
  if (size < 0) return;
  int row = 0;
  while (row < numAlleles && alleles[static_cast<std::size_t>(row)].size != size) ++row;
  AddCopy(row, size, haploidFlag != 0 ? 1 : 2);
}

void AllelCount::AddHaploidSet(int first, int second, qvl::RandomGenerator& random) {
  if (first < 0 && second < 0) return;
  int taken = first;
  if (first < 0) {
    taken = second;
  } else if (second >= 0) {
    taken = random.Next() > 0.5f ? second : first;
  }
  if (numAlleles <= 0) return;
  // The draw counts only when its size has a row: the replicate statistics
  // divide by rdDrawn, so a draw without a row would bias every frequency.
  const std::size_t rows = std::min(rdCounts.size(), static_cast<std::size_t>(numAlleles));
  for (std::size_t i = 0; i < rows; ++i) {
    if (rdCounts[i].size == taken) {
      rdCounts[i].count += 1;
      rdDrawn += 1;
      return;
    }
  }
}

void AllelCount::SortAllele() {
  if (numAlleles < 2) return;
  std::sort(alleles.begin(), alleles.begin() + numAlleles,
            [](const AlleleEntry& x, const AlleleEntry& y) { return qvl::CompareAscending(x.size, y.size) < 0; });
}

long double AllelCount::GetFrequenz(int i) const {
  if (numCopies == -1) return -1.0L;
  if (i < 0) return -3.0L;
  if (i < numAlleles && numCopies > 0) {
    return static_cast<long double>(alleles[static_cast<std::size_t>(i)].count) / static_cast<long double>(numCopies);
  }
  return -2.0L;
}

int AllelCount::GetAllelNummer(int size) const {
  for (int i = 0; i < numAlleles; ++i) {
    if (alleles[static_cast<std::size_t>(i)].size == size) return i + 1;
  }
  return 0;
}

bool AllelCount::isHaploid() const { return numCopies > 0 && weight < 2 * numCopies; }

void AllelCount::AllelZahl(std::FILE* file, int i) const {
  if (file == nullptr) return;
  if (i < 0 || i >= numAlleles) {
    std::fputs("\t\t", file);
    return;
  }
  const AlleleEntry& row = alleles[static_cast<std::size_t>(i)];
  std::fprintf(file, "%d\t%d\t", row.size, row.count);
}

void AllelCount::AllelFreq(std::FILE* file, int i) const {
  if (file == nullptr) return;
  if (i < 0 || i >= numAlleles) {
    std::fputs("\t\t", file);
    return;
  }
  const AlleleEntry& row = alleles[static_cast<std::size_t>(i)];
  std::fprintf(file, "%d\t%f\t", row.size, static_cast<double>(row.count) / static_cast<double>(numCopies));
}
