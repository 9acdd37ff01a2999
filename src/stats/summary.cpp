// The tabular summary "Summary.xls" in the result folder: one row per locus
// and population with the statistics of the overview sheet side by side,
// the observed heterozygosity, Nei's within-population diversity, the
// inbreeding coefficient and the allele frequencies. Runs after the
// overview sheet, so the random-discarding values are already stored.
#include <cstdio>
#include <limits>
#include <string>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "stats/cellformat.h"
#include "stats/expalleles.h"
#include "stats/fispop.h"
#include "stats/rdvalues.h"
#include "stats/statshelpers.h"

namespace {

constexpr int kRDReplicates = 200;

// The row code must append its cells in this order, after the one or two locus names. The last
// title stands over the first frequency cell only, because a row has as many of those as
// `c.numAlleles`.
const char* const kHeaderTail =
    "Pop.name\tHet obs\tHet exp\tHet RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\tShannonID\tMinAllele\t"
    "MeanAllele\tMaxAllele\tMinRepeat\tMeanRepeat\tMaxRepeat\tAnalys.Chrom.\tEffect.Chrom.\tNum.Alleles\t"
    "Max.obs.Alleles\tSMM Exp.Num.Alleles\tIAN Exp.Num.Alleles\tHs Nei\tFis,Pop\tFrequences\n";

// Makes no check for undefined values, so callers test the number first and write a not-defined
// cell instead. The tab closes the cell.
void Fixed(std::string& line, long double value) {
  qvl::AppendFixed(line, static_cast<double>(value));
  line += '\t';
}

}  // namespace

// The early returns all come before the file is opened. With a null file the rows are skipped, but
// the loop still reports each locus and the result is 0.
int AnalyseDataObj::TABAusgabe() {
  if (!DataSet) return -4;
  // The loop indexes PopCounts directly, so its rows have to exist by then.
  if (!EnsurePopCounts(*this)) {
    ReportUnfinished("The tabular summary", "the allele counts could not be made");
    return -4;
  }
  if (ReturnToResultFolder(true) != 0) return 1;
  AUSGABE(34, nullptr);
  Datensatz& data = *DataSet;
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();

  FileHandle file = OpenResult(ResultFolder(), "Summary.xls");
  std::FILE* f = file.get();
  qvl::LargeBuffer(f);
  if (f != nullptr)
    std::fprintf(f, "%s%s", TwoColumnData() ? "Locus name1\tLocus name2\t" : "Locus name\t", kHeaderTail);
  std::string line;
  // A negative count cast to size_t would ask for an enormous string, hence the clamp to 0.
  const std::string marks(static_cast<std::size_t>(pops > 0 ? pops : 0), 'P');
  for (int l = 1; l <= loci; ++l) {
    const std::string name = data.GetLociName(l);
    const std::string name2 = data.GetLociName2(l);
    AUSGABE(36, nullptr);
    AUSGABE(37, name.c_str());
    const int u = data.GetLociRepeatMuster(l);
    const int t = data.GetLociRepeatRest(l);
    // Populations count from 1 because row 0 of PopCounts is the pool, which gets no row here.
    // Loci count from 1 too, but their column is l - 1.
    for (int p = 1; p <= pops && f != nullptr; ++p) {
      const AllelCount& c = PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l - 1)];
      line += name;
      line += '\t';
      if (TwoColumnData()) {
        line += name2;
        line += '\t';
      }
      line += data.GetPopName(p);
      line += '\t';

      // A negative mean stands for "no mean" and is tested before the allele and repeat cells are
      // written.
      const long double m = c.CalcMean();
      const long double V = c.CalcVar(m);
      const long double hRD = qvl::RDHet(c);
      const long double vRD = qvl::RDVar(c);
      // Integer division drops the half of an odd weight: 7 gives 3. The expected allele numbers
      // further down use the same value.
      const int E = c.weight / 2;
      qvl::AppendStat(line, c.CalcHetobs());
      qvl::AppendStat(line, c.CalcHet());
      qvl::AppendStat(line, hRD);
      if (Report) {
        // The report takes population and locus counted from 0, while p and l start at 1.
        Report->Add("descriptive", "Ho", p - 1, qvl::report::kNone, l - 1, qvl::report::Statistic(c.CalcHetobs()),
                    qvl::report::kNA, c.numCopies);
        Report->Add("descriptive", "He", p - 1, qvl::report::kNone, l - 1, qvl::report::Statistic(c.CalcHet()),
                    qvl::report::kNA, c.numCopies);
        Report->Add("descriptive", "He RD", p - 1, qvl::report::kNone, l - 1, qvl::report::Statistic(hRD),
                    qvl::report::kNA, c.numCopies);
      }
      qvl::AppendStat(line, V);
      qvl::AppendStat(line, vRD);
      // Dividing by u squared turns a variance of sizes into one of repeat numbers: with u = 2, a
      // variance of 8 is written as 2. The other branch still fills both cells, so later columns
      // keep their place.
      if (u >= 1 && V >= 0) {
        const long double u2 = static_cast<long double>(u) * u;
        qvl::AppendStat(line, V / u2);
        qvl::AppendStat(line, vRD / u2);
      } else {
        qvl::AppendNotDefined(line, 2);
      }
      qvl::AppendStat(line, c.CalcShannon());
      if (m >= 0) {
        qvl::AppendIntCell(line, c.minAllele, std::numeric_limits<int>::min());
        Fixed(line, m);
        qvl::AppendIntCell(line, c.maxAllele, std::numeric_limits<int>::min());
      } else {
        qvl::AppendNotDefined(line, 3);
      }
      // (size - t) / u turns an allele size into a repeat number: with t = 100 and u = 2, size 110
      // gives 5. All three cells need a mean, a repeat length and an offset of at least 1.
      if (u >= 1 && m >= 0 && t >= 1) {
        qvl::AppendStat(line, static_cast<long double>(c.minAllele - t) / u);
        qvl::AppendStat(line, (m - t) / u);
        qvl::AppendStat(line, static_cast<long double>(c.maxAllele - t) / u);
      } else {
        qvl::AppendNotDefined(line, 3);
      }
      qvl::AppendIntCell(line, c.numCopies, 1);
      qvl::AppendIntCell(line, E, 1);
      const long double alleles = data.CalcRDAllele(PopCounts, p, l, kRDReplicates, Draws().random);
      // A NaN fails this test just as a value below 1 does.
      if (alleles >= 1)
        Fixed(line, alleles);
      else
        qvl::AppendNotDefined(line, 1);
      qvl::AppendIntCell(line, c.numAlleles, 1);
      // Both start below the limit tested afterwards, so if the call leaves them alone the row
      // gets two not-defined cells. The test on smm decides for both.
      long double smm = -1.0L;
      long double iam = -1.0L;
      CalcNumberAllelesExp(smm, iam, E, hRD);
      if (smm >= 1) {
        Fixed(line, smm);
        Fixed(line, iam);
      } else {
        qvl::AppendNotDefined(line, 2);
      }
      // Nei's diversity needs independent copies and a polymorphic sample.
      // Fis is printed with its sign: a heterozygote excess is negative.
      const qvl::PopulationFis fis = qvl::FisWithinPopulation(c);
      // Three outcomes fill the same two cells: both values, the diversity alone, or neither.
      if (fis.defined) {
        Fixed(line, fis.hs);
        Fixed(line, fis.fis);
      } else if (fis.hs >= 0) {
        Fixed(line, fis.hs);
        qvl::AppendNotDefined(line, 1);
      } else {
        qvl::AppendNotDefined(line, 2);
      }
      // These cells come last because their number differs from row to row.
      for (int i = 0; i < c.numAlleles; ++i) Fixed(line, c.GetFrequenz(i));
      line += '\n';
      // Nothing else in the loop empties `line`, so the next row relies on Flush for that.
      qvl::Flush(line, f);
    }
    // One progress mark per population, printed together once the locus is
    // written (one console flush per locus instead of one per row).
    ProgressMark(Settings.Quiet, 38, marks.c_str());
  }
  CloseResult(file);
  LogStep("Create tabular result files...");
  AUSGABE(35, nullptr);
  return 0;
}
