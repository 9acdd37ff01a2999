// Mechanics shared by the descriptive-statistics tables: the counter table
// check, the locus-name header and the row labels.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "stats/statshelpers.h"

// Checks the counters against the size of the data set, recounting when they disagree, and writes
// the locus header and row labels that frame a table, row 0 being the pool.
bool EnsurePopCounts(AnalyseDataObj& obj) {
  if (!obj.DataSet) return false;
  const std::size_t rows = static_cast<std::size_t>(obj.DataSet->GetPopAnzahl()) + 1;
  const std::size_t loci = static_cast<std::size_t>(obj.DataSet->GetLociAnzahl());
  // rows counts the pool too, so a matching size means PopCounts[0] exists; testing it first keeps
  // an empty table from being indexed.
  if (obj.PopCounts.size() != rows || obj.PopCounts[0].size() != loci) {
    obj.CountAllels();
  }
  return obj.PopCounts.size() == rows;
}

void WriteLocusHeader(const AnalyseDataObj& obj, std::FILE* file) {
  if (file == nullptr || !obj.DataSet) return;
  obj.DataSet->LociNamenK(file);
  if (obj.TwoColumnData()) obj.DataSet->LociNamenK2(file);
}

void WriteRowLabel(const AnalyseDataObj& obj, std::FILE* file, int row) {
  if (row == 0) {
    std::fputs("Total\t", file);
    return;
  }
  const std::string name = obj.DataSet->GetPopName(row);
  std::fprintf(file, "%s\t", name.c_str());
}
