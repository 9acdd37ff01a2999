// Steps shared by the population and individual distance runs: the locus
// draw of the bootstrap over loci and the matrix files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "numeric/randsci.h"
#include "output/resultfolder.h"

class AnalyseDataObj;

namespace qvl {

class WorkerPool;

namespace dist {

// The frame of both distance runs: checks the settings and the data, builds
// the counters the run needs (the individual counters too with
// `individuals`), enters "Distance_data", stores the replicate count, runs
// `measures` (with that folder) between the console messages 48 (with `title`) and 49 when
// DF_CALC is set, writes the run-log line and returns to the result folder.
// Returns 2 without measure settings or when the folder cannot be used, -4
// without data, 1 when the folder was made but cannot be entered, else 0.
int RunDistanceStep(AnalyseDataObj& obj, long bootstraps, bool individuals, const char* title, const char* logLine,
                    int (*measures)(AnalyseDataObj&, const qvl::Folder&));

// The number of replicates as the run stores it (an int), kept inside the
// int range.
int ReplicateCount(long bootstraps);

// Number of loci drawn in one replicate: `bootstrapLoci` when it is at least
// 1 and the run bootstraps (replicates >= 2), else every locus once. A data
// set without loci has nothing to draw.
int DrawsPerReplicate(int replicates, int bootstrapLoci, int loci);

// One draw with replacement: a 0-based locus index from `random`, kept
// inside 0 .. loci-1.
int DrawLocus(int loci, qvl::RandomGenerator& random);

// Creates (or empties) a matrix file; with nexusTaxa >= 0 the NEXUS head
// for that many taxa goes into it. False when it cannot be created.
bool CreateMatrixFile(AnalyseDataObj& obj, const qvl::Folder& folder, const std::string& name, int nexusTaxa = -1);

// Reopens a matrix file, positions at its end and appends one block. A file
// that cannot be reopened prints message 51 and is skipped. With a worker
// pool the rows are formatted on its threads.
void AppendMatrixFile(AnalyseDataObj& obj, const qvl::Folder& folder, const std::string& name,
                      const std::vector<std::string>& labels, bool nexus, const std::function<double(int, int)>& entry,
                      qvl::WorkerPool* team = nullptr);

}  // namespace dist
}  // namespace qvl
