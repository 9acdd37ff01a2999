// Mechanics shared by the descriptive-statistics tables: the counter table
// check, the locus-name header and the row labels.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/analysedataobj.h"

bool AnalyseDataObj::EnsurePopCounts() {
  if (!DataSet) return false;
  const std::size_t rows = static_cast<std::size_t>(DataSet->GetPopAnzahl()) + 1;
  const std::size_t loci = static_cast<std::size_t>(DataSet->GetLociAnzahl());
  if (PopCounts.size() != rows || PopCounts[0].size() != loci) {
    CountAllels();
  }
  return PopCounts.size() == rows;
}

void AnalyseDataObj::WriteLocusHeader(std::FILE* file) const {
  if (file == nullptr || !DataSet) return;
  DataSet->LociNamenK(file);
  if (TwoColumnData()) DataSet->LociNamenK2(file);
}

void AnalyseDataObj::WriteRowLabel(std::FILE* file, int row) const {
  if (row == 0) {
    std::fputs("Total\t", file);
    return;
  }
  const std::string name = DataSet->GetPopName(row);
  std::fprintf(file, "%s\t", name.c_str());
}
