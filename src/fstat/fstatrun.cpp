// The F-statistics step of the analysis run: enters the "F-Statistic"
// sub-folder and runs the pairwise and global F-statistics and F-beta as
// the settings select them.
#include <climits>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"

int AnalyseDataObj::CalcDistancesSpecial(long permutations) {
  if (Settings.FstFlags == 0) return 2;
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();
  if (permutations > INT_MAX) permutations = INT_MAX;
  PermutationCount = permutations < 0 ? 0 : static_cast<int>(permutations);

  const qvl::SubFolder sub(*this, ResultFolder(), "F-Statistic", 58, 59);
  if (sub.status() != 0) return sub.status();
  const std::uint32_t flags = Settings.FstFlags;
  if (!(flags & FF_NO_PAIRWISE)) FST_ALLG(*this, sub.folder());
  if (flags & FF_GLOBAL) FST_ALLGGLOBAL(*this, sub.folder());
  if (Settings.FstCiReplicates > 0) FST_CI_WC84(*this, sub.folder());
  if (flags & FF_BETA) F_BETA_ALLG(*this, sub.folder());
  LogStep("Do some F-statistics...");
  return 0;
}
