// The record of a run: the lines the run log holds after its step lines
// (what is needed to repeat the run), the headline results and the end of
// a command-line run on the console.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/analysedataobj.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "report/hwsummary.h"
#include "report/linkagesummary.h"
#include "report/results.h"

namespace {

// Callers pass a masked flag word such as sw & SW_FMT_IM; any nonzero result converts to true, so
// the bit need not be shifted down first.
const char* YesNo(bool on) { return on ? "yes" : "no"; }

// A value for the console: four decimals, "n.d." when undefined.
std::string Number(double value) {
  // Catches both NaN and the infinities, so callers can pass a statistic without testing it first.
  if (!std::isfinite(value)) return "n.d.";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Counts regular files at every depth; folders themselves do not count. The error_code overloads
// keep a file system error from throwing: a folder that cannot be opened gives 0, and a failed
// step ends the walk with the count reached so far.
long FilesBelow(const std::string& folder) {
  long files = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error)) ++files;
  return files;
}

}  // namespace

// WriteOutput calls this once, after the seed is stored and before the first analysis, because the
// same text is handed to the interrupt handler and later to LogRunRecord. It therefore shows the
// settings as they stood at the start, not what the analyses made of them.
std::string AnalyseDataObj::RunRecordText() const {
  const std::uint32_t sw = Settings.Switches;
  const std::uint32_t hf = Settings.HetRangeFlags;
  std::string text;
  // One buffer serves all formatted lines, so each must be appended to the text before the next
  // snprintf overwrites it. The command line, which can be of any length, is joined as a string
  // instead.
  char line[512];
  std::snprintf(line, sizeof line, "\nProgram: Quorvel %s\n", kQvlVersion);
  text += line;
  text += "Command line: " + (CommandLine.empty() ? std::string("none (interactive menu)") : CommandLine) + "\n";
  if (SeedFromClock)
    std::snprintf(line, sizeof line, "Seed: %ld (from the clock; -seed %ld repeats the run)\n", SeedUsed, SeedUsed);
  else
    std::snprintf(line, sizeof line, "Seed: %ld (given)\n", SeedUsed);
  text += line;
  std::snprintf(line, sizeof line,
                "Conversions: msvar %s, Arlequin %s, Migrate/LAMARC %s, IM %s, allele sizes in repeat units %s\n",
                YesNo(sw & SW_FMT_MSVAR), YesNo(sw & SW_FMT_ARLEQUIN), YesNo(sw & SW_FMT_MIGRATE),
                YesNo(sw & SW_FMT_IM), YesNo(sw & SW_REDUCE_STEPSIZE));
  text += line;
  // Both branches fill the buffer, so the record has a line on this analysis even when it did not
  // run; the optional analyses below add theirs only when switched on.
  if (sw & SW_HETRANGE)
    std::snprintf(line, sizeof line,
                  "Heterozygosity range: %d replicas, loci linked %s, individuals sampled %s, random discarding %s, "
                  "zero correction %s, replica files %s\n",
                  Settings.HetRangeReplicas, YesNo(hf & HF_LOCI_LINKED), YesNo(hf & HF_SAMPLE_INDIVIDUALS),
                  YesNo(hf & HF_RANDOM_DISCARD), YesNo(hf & HF_ZERO_CORRECT), YesNo(hf & HF_REPLICA_FILES));
  else
    std::snprintf(line, sizeof line, "Heterozygosity range: not run\n");
  text += line;
  if (Settings.LinkageTest) {
    std::snprintf(line, sizeof line,
                  "Linkage disequilibrium: %d batches of %d iterations after %d dememorization steps\n",
                  Settings.LdBatches, Settings.LdIterations, Settings.LdDememorization);
    text += line;
  }
  if (Settings.PrivateAlleles) text += "Private alleles: yes\n";
  if (Settings.HardyWeinberg) {
    std::snprintf(line, sizeof line,
                  "Hardy-Weinberg tests: chain of %d batches of %d steps after %d dememorization steps\n",
                  Settings.HweBatches, Settings.HweIterations, Settings.HweDememorization);
    text += line;
  }
  if (!Warnings.empty()) {
    std::snprintf(line, sizeof line, "Data file warnings: %zu (Warnings.txt)\n", Warnings.size());
    text += line;
  }
  // The thread count of the resampling engines; the results do not depend on it.
  std::snprintf(line, sizeof line, "Threads: %d\n", qvl::ThreadCount(Settings.Threads));
  text += line;
  return text;
}

// Called just before LogEndOfRun, on the normal and the interrupted path alike, so the end line
// stays last. The record contains the user's command line, so it goes out through fputs: a percent
// sign in it must not be taken as a format.
void AnalyseDataObj::LogRunRecord(const std::string& record) {
  std::FILE* log = RunLog.get();
  if (log == nullptr) return;
  std::fputs(record.c_str(), log);
  std::fflush(log);
}

// Reads the rows and matrices the analyses left in Report, so it has to run after them and before
// WriteOutput resets Report. The list is cleared first, so a second run on the same object does
// not repeat old headlines; without a collector it stays empty.
void AnalyseDataObj::CollectHeadlines() {
  Headlines.clear();
  if (!Report) return;
  const qvl::report::Results& r = *Report;
  // Global F-statistics over loci, with their permutation p-values.
  std::string global;
  // The outer loop fixes the order Fst, Fit, Fis whatever the order of the rows, and the break
  // takes the first matching row of each. A statistic without an all-loci row is left out.
  for (const char* statistic : {"Fst", "Fit", "Fis"}) {
    for (const qvl::report::Row& row : r.rows()) {
      if (std::string(row.analysis) != "global F" || row.statistic != std::string(statistic) ||
          row.locus != qvl::report::kAll)
        continue;
      global += std::string(global.empty() ? "" : ", ") + statistic + " " + Number(row.value);
      if (std::isfinite(row.p)) global += " (p " + Number(row.p) + ")";
      break;
    }
  }
  if (!global.empty()) Headlines.push_back("Global F-statistics: " + global);
  // Pairwise Fst: pairs significant after the correction for the number of
  // pairs (the corrected p-values stand below the diagonal).
  if (const qvl::report::PairMatrix* fst = r.FindPairs("pairwise F", "Fst")) {
    // The cast comes before the multiplication so that the product is formed as a long. Five
    // populations give 5 * 4 / 2 = 10 pairs.
    const int n = fst->size;
    const long pairs = static_cast<long>(n) * (n - 1) / 2;
    if (!fst->p.empty()) {
      long significant = 0;
      for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
          // Row j, column i with j > i addresses the lower triangle. For n = 4, i = 1 and j = 3
          // the index is 3 * 4 + 1 = 13.
          const double p =
              fst->p[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)];
          if (std::isfinite(p) && p < 0.05) ++significant;
        }
      // At a false-discovery rate of 0.05: the pairs whose q-value is below it.
      long discoveries = 0;
      for (const qvl::report::Row& row : r.rows())
        if (row.locus == qvl::report::kAll && row.population2 != qvl::report::kNone && std::isfinite(row.q) &&
            row.q < 0.05 && std::string(row.analysis) == "pairwise F" && std::string(row.statistic) == "Fst")
          ++discoveries;
      std::string line = "Pairwise Fst: " + std::to_string(significant) + " of " + std::to_string(pairs) +
                         " pairs significant at 0.05 after Bonferroni, " + std::to_string(discoveries) +
                         " at a false-discovery rate of 0.05";
      // The smallest p-value of N permutations is 1 / N, so the smallest
      // corrected one is pairs / N.
      const long permutations = PermutationCount;
      // Example: 10 populations give 45 pairs, and with 500 permutations the smallest corrected
      // p-value is 45 / 500 = 0.09, so the note appears. It asks for 20 * 45 + 1 = 901
      // permutations; 900 would give exactly 0.05, which the strict test above does not count.
      if (permutations > 0 && static_cast<double>(pairs) / static_cast<double>(permutations) >= 0.05)
        line += " (with " + std::to_string(permutations) +
                " permutations no pair can pass Bonferroni: the smallest p-value, 1/" + std::to_string(permutations) +
                ", times " + std::to_string(pairs) + " pairs is " +
                Number(static_cast<double>(pairs) / static_cast<double>(permutations)) + "; " +
                std::to_string(20 * pairs + 1) + " permutations or more are needed)";
      Headlines.push_back(line);
    } else {
      Headlines.push_back("Pairwise Fst: " + std::to_string(pairs) + " pairs, no permutation test");
    }
  }
  // The largest distance of each population distance measure.
  for (const qvl::report::PairMatrix& m : r.matrices()) {
    if (m.analysis != "population distance") continue;
    // An index of -1 means that no defined value has been found yet. The first finite value is
    // then taken as it is, so negative distances work too, and of equal values the first pair
    // stays. A matrix without a finite value gives no headline.
    int bestI = -1, bestJ = -1;
    for (int i = 0; i < m.size; ++i)
      for (int j = i + 1; j < m.size; ++j)
        if (std::isfinite(m.At(i, j)) && (bestI < 0 || m.At(i, j) > m.At(bestI, bestJ))) {
          bestI = i;
          bestJ = j;
        }
    if (bestI < 0) continue;
    // The matrix indices are used directly on r.populations, so both must list the populations in
    // the same order, counted from 0.
    Headlines.push_back("Largest population distance " + m.statistic + ": " + Number(m.At(bestI, bestJ)) + " (" +
                        ConsoleText(r.populations[static_cast<std::size_t>(bestI)].name) + " - " +
                        ConsoleText(r.populations[static_cast<std::size_t>(bestJ)].name) + ")");
  }
  // Individual distances are reported from stored summaries, which give a maximum but no pair to
  // name; one without defined values is skipped.
  for (const qvl::report::MatrixSummary& m : r.summaries())
    if (m.analysis == "individual distance" && m.defined > 0)
      Headlines.push_back("Largest individual distance " + m.statistic + ": " + Number(m.maximum));
  const qvl::report::LinkageOverview ld = qvl::report::SummariseLinkage(r, false);
  if (ld.pairs > 0) Headlines.push_back(ld.Line());
  const std::string hw = qvl::report::HardyWeinbergSummary(r);
  if (!hw.empty()) Headlines.push_back(hw);
  // Jost's D over all populations, and the isolation by distance.
  for (const qvl::report::Row& row : r.rows()) {
    const std::string analysis = row.analysis, statistic = row.statistic;
    if (analysis == "differentiation" && statistic == "Jost D" && row.population == qvl::report::kAll &&
        row.locus == qvl::report::kAll) {
      std::string line = "Jost's D over all populations: " + Number(row.value);
      // Only the lower bound decides whether the interval is shown; an undefined upper bound would
      // appear as "n.d.".
      if (std::isfinite(row.ciLow)) line += " (95% interval " + Number(row.ciLow) + " to " + Number(row.ciHigh) + ")";
      Headlines.push_back(line);
    }
    if (analysis == "isolation by distance" && statistic == "Mantel r")
      Headlines.push_back("Isolation by distance: Mantel r " + Number(row.value) +
                          (std::isfinite(row.p) ? " (p " + Number(row.p) + ")" : std::string()));
  }
}

void AnalyseDataObj::PrintRunSummary() const {
  // The files are counted on disk at the time of the call. The raw path is used for counting, and
  // only the printed one goes through ConsoleText.
  std::printf("\n\nResults: %s (%ld files)\n", ConsoleText(ResultFolderPath).c_str(), FilesBelow(ResultFolderPath));
  for (const std::string& line : Headlines) std::printf("%s\n", line.c_str());
  for (const std::string& what : Skipped) std::printf("Not done: %s\n", what.c_str());
  for (const std::string& name : UnusedInputs) std::printf("Not used: %s\n", ConsoleText(name).c_str());
  if (!Warnings.empty()) std::printf("Data file warnings: %zu (Warnings.txt)\n", Warnings.size());
  // Tests the same flag as LogEndOfRun does for a run without a signal, so the console and the run
  // log give the same verdict.
  std::printf("%s\n", WriteFailed ? "Run incomplete: see the messages above" : "Run completed");
  std::fflush(stdout);
}
