// The error report: every locus, all populations pooled, is screened for
// allele steps that do not fit the repeat unit, large gaps between sizes,
// and sizes outside the plausible range; the findings go to
// "Errorreport.txt" in the result folder. No data are changed.
#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "stats/statshelpers.h"

namespace {

// Steps between consecutive sizes of a sorted pooled counter.
struct Steps {
  int smallest = 10000;  // smallest step
  int largest = 0;       // largest step (the largest gap)
  int lastOdd = 0;       // last step not divisible by the repeat unit; 0 when none
};

Steps FindSteps(const AllelCount& c, int u) {
  Steps s;
  for (int i = 1; i < c.numAlleles; ++i) {
    const int step = c.alleles[static_cast<std::size_t>(i)].size - c.alleles[static_cast<std::size_t>(i - 1)].size;
    if (step < s.smallest) s.smallest = step;
    if (step > s.largest) s.largest = step;
    if (u > 0 && step % u != 0) s.lastOdd = step;
  }
  return s;
}

}  // namespace

int AnalyseDataObj::GenErrorReport() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts(*this)) {
    ReportUnfinished("The error report", "the allele counts could not be made");
    return -4;
  }
  if (ReturnToResultFolder(true) != 0) return 1;
  AUSGABE(1, nullptr);
  const Datensatz& data = *DataSet;

  FileHandle file = OpenResult(ResultFolder(), "Errorreport.txt");
  if (file) {
    std::FILE* f = file.get();
    std::fputs("This file is a log-file of possible errors in your dataset.\n", f);
    std::fputs("What you find here:\n", f);
    std::fputs("- Unexpected Mutationsteps/The real Mutationsteps.\n", f);
    std::fprintf(f, "- Large Gaps in your Data (>%dxMutationstep OR >%d bp)\n", GapStepFactor, GapMaxBp);
    std::fprintf(f, "- Unexpected short/long Allels (possible type errors!)[<%d,>%d]\n", MinAlleleSize, MaxAlleleSize);
  }
  long findings = 0;
  long flaggedLoci = 0;
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
    ProgressMark(Settings.Quiet, 2, "*");
    if (!file) continue;
    std::FILE* f = file.get();
    const AllelCount& c = PopCounts[0][static_cast<std::size_t>(l - 1)];
    const std::string name = data.GetLociName(l);
    if (c.numAlleles <= 1) {
      std::fprintf(f, "\n%s,\tmonomorphic", name.c_str());
      continue;
    }
    const int u = data.GetLociRepeatMuster(l);
    const Steps s = FindSteps(c, u);
    int found = 0;
    std::fprintf(f, "\n%s,\t", name.c_str());
    if (u <= 0)
      std::fprintf(f, "Mutationsteps found:%d\t", s.smallest);
    else if (s.smallest < u)
      found += std::fprintf(f, "Incorrect Mutationsteps:%d instead of %d\t", s.smallest, u) > 0;
    else if (s.smallest > u)
      found += std::fprintf(f, "Mutationsteps to large:%d instead of %d\t", s.smallest, u) > 0;
    else if (s.lastOdd > 0)
      found += std::fprintf(f, "Found incompatible Mutationstep:%d !\t", s.lastOdd) > 0;
    if ((s.largest > GapStepFactor * s.smallest && u > 1) || s.largest > GapMaxBp)
      found += std::fprintf(f, "Large Allelgap detected:%d\t", s.largest) > 0;
    const int smallestSize = c.alleles[0].size;
    const int largestSize = c.alleles[static_cast<std::size_t>(c.numAlleles - 1)].size;
    if (smallestSize < MinAlleleSize) found += std::fprintf(f, "Found to short Allel(s):%d\t", smallestSize) > 0;
    if (largestSize > MaxAlleleSize) found += std::fprintf(f, "Found to long Allel(s):%d\t", largestSize) > 0;
    findings += found;
    if (found > 0) ++flaggedLoci;
  }
  // The report counts the findings, not the file's lines (its heading and
  // the step sizes found where no repeat length is given are none).
  if (Report && findings > 0)
    Report->warnings.push_back("Errorreport.txt lists " + std::to_string(findings) + " suspicious allele size" +
                               (findings == 1 ? "" : "s") + " or step" + (findings == 1 ? "" : "s") + " at " +
                               std::to_string(flaggedLoci) + (flaggedLoci == 1 ? " locus." : " loci."));
  CloseResult(file);
  LogStep("Generate Errorreport...");
  AUSGABE(40, nullptr);
  return 0;
}
