// The run log "QVL.log": the settings block at its head and the line at its end.
#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "output/interrupt.h"

namespace {
// Names of failed files listed in the end line at most; the console names every one.
constexpr std::size_t kListedFailures = 20;
}  // namespace

// Writes the settings block in the order it is read: data set, allelic richness, then one section
// for each of distances and F-statistics that is switched on. Each fprintf leaves the line open or
// closes it for the next one, so their order matters. Both paths return 0, and without an open log
// nothing is written.
int AnalyseDataObj::WriteDataLog(long bootstraps, long permutations) {
  std::FILE* log = RunLog.get();
  if (log == nullptr) return 0;

  std::fprintf(log, "Quorvel-Log\n");
  std::fprintf(log, "\tVersion: %s\n", kQvlVersion);
  std::fprintf(log, "\n");
  std::fprintf(log, "Filename: %s\n", DataFileName.c_str());
  std::fprintf(log, "Number of Loci\t\t: %d\n", LociCount);
  std::fprintf(log, "Number of Populations\t: %d\n", PopulationCount);
  std::fprintf(log, "Format : %d\n", static_cast<int>(ColumnFormat));
  std::fprintf(log, "\n");
  // The richness line ends with the first line feed of what follows.
  if (Settings.RichnessSampleSize < 1)
    std::fprintf(log, "Allelic Richness : Minimal sample number per locus");
  else
    std::fprintf(log, "Allelic Richness : %f", Settings.RichnessSampleSize * 0.5);

  const std::uint32_t sw = Settings.Switches;
  // These are the settings as requested: WriteOutput clears PopDistFlags for zero bootstraps only
  // after this block is written, so the measures can be listed next to a bootstrap number of 0.
  // The line feed in front of the section title ends the richness line.
  if (sw & SW_POP_DIST) {
    const std::uint32_t df = Settings.PopDistFlags;
    std::fprintf(log, "\nDistanz settings:\n");
    if (df & DF_DPS) std::fprintf(log, "Dps, Proportion of shared allels\n");
    if (df & DF_DFS) std::fprintf(log, "Dfs, Fuzzy set similarity\n");
    if (df & DF_DAD) std::fprintf(log, "Dad, Absolute difference algorithm\n");
    if (df & DF_DKF) std::fprintf(log, "Dkf, Kinship coefficient\n");
    if (df & DF_DMU) std::fprintf(log, "Dmu, Delta mu squared\n");
    if (df & DF_D1) std::fprintf(log, "D1, Average squared difference\n");
    // One flag bit covers two measures, so it gives two lines.
    if (df & DF_DC_DA) {
      std::fprintf(log, "Dc , Chord distance (Cavalli-Sforza and Edwards (1967))\n");
      std::fprintf(log, "Da , Nei's-distance (1983)\n");
    }
    if (df & DF_DS) std::fprintf(log, "D, Nei's standard genetic distance (1978) corrected for small sample size.\n");
    if (df & DF_RST) std::fprintf(log, "Rst, Population subdivision with MS\n");
    if (sw & SW_DIST_LN)
      std::fprintf(log, "Distances are taken as -ln(P) [if possible]\n");
    else
      std::fprintf(log, "Distances are taken as 1-P [if possible]\n");
    std::fprintf(log, "\n");
    std::fprintf(log, "Number of bootstraps\t: %ld\n", bootstraps);
  }

  if (sw & SW_FSTAT) {
    const std::uint32_t ff = Settings.FstFlags;
    std::fprintf(log, "\nF-Statistics settings:\n");
    // None of these three texts ends its line; the line feed after them does, and it leaves an
    // empty line when no heterozygosity flag is set.
    if (ff & FF_H_OBS) std::fprintf(log, "Heterozygosity is Hobserved");
    if (ff & FF_H_EXP) std::fprintf(log, "Heterozygosity is Hexpected");
    if (ff & FF_H_AUTO) std::fprintf(log, "(AUTO)Heterozygosity is Hobserved or Hexpected");
    std::fprintf(log, "\n");
    std::fprintf(log, (ff & FF_RESAMPLE_GENOTYPES) ? "Resampling Genotypes\n" : "Resampling Alleles\n");
    std::fprintf(log, (ff & FF_LOCI_LINKED) ? "Loci are linked together\n" : "Loci are unlinked\n");
    std::fprintf(log,
                 (ff & FF_PERMUTATION) ? "Randomisationmode: Permutation\n" : "Randomisationmode: Randomisation\n");
    if (ff & FF_PER_LOCUS_PAIR) std::fprintf(log, "All Fst's per loci and population pairs\n");
    // The lines below describe steps tied to the permutations and are left out when there are
    // none. The two interval lines also need random discarding, so an interval flag without
    // FF_RANDOM_DISCARD leaves no trace in the log.
    if (permutations > 0) {
      if (ff & FF_RANDOM_DISCARD) std::fprintf(log, "Make Randomdiscarding before permutation\n");
      if (ff & FF_JACKKNIFE) std::fprintf(log, "Make Jackknifing before permutation\n");
      if (ff & FF_RANDOM_DISCARD) {
        if (ff & FF_CI_TEST) std::fprintf(log, "95%% Confidenzinterval of test-statistic\n");
        if (ff & FF_CI_PERMUTED)
          std::fprintf(log, "95%% Confidenzinterval of permutated-statistic instead of test-statistic itself\n");
      }
    }
    std::fprintf(log, "\n");
    std::fprintf(log, "Number of permutations\t: %ld\n", permutations);
  }

  // With neither section written, this line feed is the one that ends the richness line; after a
  // section it gives an empty line.
  std::fprintf(log, "\n");
  // Flushed so that the settings are already in the file while the analyses run.
  std::fflush(log);
  return 0;
}

// One line after every step line: "Run completed", or "Run incomplete"
// with what was not written, or "Run interrupted by SIGNAL".
void AnalyseDataObj::LogEndOfRun(int signal) {
  std::FILE* log = RunLog.get();
  if (log == nullptr) return;
  std::string line;
  // A signal number other than 0 selects the interrupted wording, whatever WriteFailed says. The
  // name is copied into the string, so the local buffer may go out of scope. Results.where adds
  // the place of the interruption when one is set.
  if (signal != 0) {
    char buffer[32];
    line = std::string(qvl::kInterruptedBy) + qvl::SignalName(signal, buffer);
    if (!Results.where.empty()) line += " in " + Results.where;
    line += qvl::kResultsIncomplete;
  } else {
    line = WriteFailed ? "Run incomplete" : "Run completed";
  }
  // Names at most kListedFailures files: with 23 failures the first 20 are written, followed by
  // "and 3 more".
  if (!Results.failed.empty()) {
    line += "; not written: ";
    for (std::size_t i = 0; i < Results.failed.size() && i < kListedFailures; ++i)
      line += (i > 0 ? ", " : "") + Results.failed[i];
    if (Results.failed.size() > kListedFailures)
      line += " and " + std::to_string(Results.failed.size() - kListedFailures) + " more";
  }
  for (std::size_t i = 0; i < UnusedInputs.size(); ++i) line += (i == 0 ? "; not used: " : ", ") + UnusedInputs[i];
  // Gives an incomplete run a cause when no file name or unused input has supplied one; an
  // interrupted run already has its own wording.
  if (Results.failed.empty() && UnusedInputs.empty() && WriteFailed && signal == 0)
    line += ": an analysis was skipped (see the console)";
  std::fprintf(log, "%s\n", line.c_str());
  std::fflush(log);
}
