// Locus draws and matrix files of the distance runs.
#include "distance/distancerun.h"

#include <climits>
#include <cmath>

#include "core/analysedataobj.h"
#include "distance/distancehelpers.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "output/matrixfiles.h"

namespace qvl {
namespace dist {

// Frames a distance run around a measure callback and supplies the locus draws and matrix files
// such a callback uses. Counters are built only when still empty, and the replicate count is
// stored on the object before the callback starts. Each matrix file is created once and then
// reopened for every appended block, so creation has to come first.
int RunDistanceStep(AnalyseDataObj& obj, long bootstraps, bool individuals, const char* title, const char* logLine,
                    int (*measures)(AnalyseDataObj&, const qvl::Folder&)) {
  if (obj.Settings.PopDistFlags == 0) return 2;
  if (!obj.DataSet) return -4;
  if (obj.PopCounts.empty()) obj.CountAllels();
  if (individuals && obj.IndCounts.empty()) obj.CountIAllels(obj.IndCountsReleased);
  const qvl::SubFolder folder(obj, obj.ResultFolder(), "Distance_data", 46, 47);
  if (folder.status() != 0) return folder.status();
  obj.BootstrapCount = ReplicateCount(bootstraps);
  if (obj.Settings.PopDistFlags & DF_CALC) {
    AUSGABE(48, title);
    measures(obj, folder.folder());
    AUSGABE(49, nullptr);
  }
  obj.LogStep(logLine);
  return 0;
}

int ReplicateCount(long bootstraps) {
  // With a 64-bit long, 3000000000 becomes 2147483647 here instead of being narrowed by the cast.
  if (bootstraps > INT_MAX) return INT_MAX;
  if (bootstraps < INT_MIN) return INT_MIN;
  return static_cast<int>(bootstraps);
}

int DrawsPerReplicate(int replicates, int bootstrapLoci, int loci) {
  if (loci < 1) return 0;
  // With 10 loci and bootstrapLoci 5, 100 replicates draw 5 loci each, while a single replicate
  // takes all 10.
  if (bootstrapLoci >= 1 && replicates >= 2) return bootstrapLoci;
  return loci;
}

int DrawLocus(int loci, qvl::RandomGenerator& random) {
  const float u = qvl::Scaled(random, static_cast<float>(loci));
  int k = static_cast<int>(static_cast<float>(std::floor(u)));
  // A u of 10.0 with 10 loci would index one past the end; it becomes 9.
  if (k >= loci) k = loci - 1;
  // Must follow the upper clamp, which yields -1 when loci is 0.
  if (k < 0) k = 0;
  return k;
}

bool CreateMatrixFile(AnalyseDataObj& obj, const qvl::Folder& folder, const std::string& name, int nexusTaxa) {
  FileHandle file = obj.OpenResult(folder, name, "wb+");
  if (!file) return false;
  if (nexusTaxa >= 0) StartNexus(file.get(), nexusTaxa);
  return obj.CloseResult(file);
}

void AppendMatrixFile(AnalyseDataObj& obj, const qvl::Folder& folder, const std::string& name,
                      const std::vector<std::string>& labels, bool nexus, const std::function<double(int, int)>& entry,
                      qvl::WorkerPool* team) {
  // Mode "rb+" keeps the blocks of earlier replicates, where "wb+" would empty the file.
  FileHandle file = obj.OpenResult(folder, name, "rb+");
  if (!file) {
    AUSGABE(51, nullptr);
    return;
  }
  // The reopened file starts at offset 0, so writing without this seek would overwrite its
  // beginning.
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    AUSGABE(51, nullptr);
    obj.WriteFailed = true;
    return;
  }
  WriteMatrixBlock(file.get(), labels, nexus, entry, team);
  obj.CloseResult(file);
}

}  // namespace dist
}  // namespace qvl
