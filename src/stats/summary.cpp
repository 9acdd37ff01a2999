// The tabular summary "Summary.xls" in the result folder: one row per locus
// and population with the statistics of the overview sheet side by side,
// the observed heterozygosity, Nei's within-population diversity, the
// inbreeding coefficient and the allele frequencies. Runs after the
// overview sheet, so the random-discarding values are already stored.
#include <cstdio>
#include <string>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"
#include "stats/expalleles.h"
#include "stats/rdvalues.h"

namespace {

constexpr int kRDReplicates = 200;

const char* const kHeaderTail =
    "Pop.name\tHet obs\tHet exp\tHet RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\tShannonID\tMinAllele\t"
    "MeanAllele\tMaxAllele\tMinRepeat\tMeanRepeat\tMaxRepeat\tAnalys.Chrom.\tEffect.Chrom.\tNum.Alleles\t"
    "Max.obs.Alleles\tSMM Exp.Num.Alleles\tIAN Exp.Num.Alleles\tHs Nei\tFis,Pop\tFrequences\n";

void NotDefined(std::FILE* f, int cells) {
  for (int i = 0; i < cells; ++i) std::fputs("n.d.\t", f);
}

void IntCell(std::FILE* f, int value) {
  if (value >= 1)
    std::fprintf(f, "%d\t", value);
  else
    std::fputs("n.d.\t", f);
}

}  // namespace

int AnalyseDataObj::TABAusgabe() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts()) return -4;
  if (ReturnToResultFolder(true) != 0) return 1;
  AUSGABE(34, nullptr);
  Datensatz& data = *DataSet;
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();

  FileHandle file = OpenResult("Summary.xls", "wb");
  std::FILE* f = file.get();
  if (f != nullptr) std::fprintf(f, "%s%s", TwoColumnData() ? "Locus name1\tLocus name2\t" : "Locus name\t", kHeaderTail);
  for (int l = 1; l <= loci; ++l) {
    const std::string name = data.GetLociName(l);
    const std::string name2 = data.GetLociName2(l);
    AUSGABE(36, nullptr);
    AUSGABE(37, name.c_str());
    const int u = data.GetLociRepeatMuster(l);
    const int t = data.GetLociRepeatRest(l);
    for (int p = 1; p <= pops; ++p) {
      AUSGABE(38, "P");
      if (f == nullptr) continue;
      const AllelCount& c = PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l - 1)];
      const std::string pop = data.GetPopName(p);
      if (TwoColumnData())
        std::fprintf(f, "%s\t%s\t%s\t", name.c_str(), name2.c_str(), pop.c_str());
      else
        std::fprintf(f, "%s\t%s\t", name.c_str(), pop.c_str());

      const long double m = c.CalcMean();
      const long double V = c.CalcVar(m);
      const long double hRD = qvl::RDHet(c);
      const long double vRD = qvl::RDVar(c);
      const int E = c.weight / 2;
      WriteStatCell(f, c.CalcHetobs());
      WriteStatCell(f, c.CalcHet());
      WriteStatCell(f, hRD);
      WriteStatCell(f, V);
      WriteStatCell(f, vRD);
      if (u >= 1 && V >= 0) {
        const long double u2 = static_cast<long double>(u) * u;
        WriteStatCell(f, V / u2);
        WriteStatCell(f, vRD / u2);
      } else {
        NotDefined(f, 2);
      }
      WriteStatCell(f, c.CalcShannon());
      if (m >= 0)
        std::fprintf(f, "%d\t%f\t%d\t", c.minAllele, static_cast<double>(m), c.maxAllele);
      else
        NotDefined(f, 3);
      if (u >= 1 && m >= 0 && t >= 1) {
        WriteStatCell(f, static_cast<long double>(c.minAllele - t) / u);
        WriteStatCell(f, (m - t) / u);
        WriteStatCell(f, static_cast<long double>(c.maxAllele - t) / u);
      } else {
        NotDefined(f, 3);
      }
      IntCell(f, c.numCopies);
      IntCell(f, E);
      const long double alleles = data.CalcRDAllele(PopCounts, p, l, kRDReplicates);
      if (alleles >= 1)
        std::fprintf(f, "%f\t", static_cast<double>(alleles));
      else
        NotDefined(f, 1);
      IntCell(f, c.numAlleles);
      long double smm = -1.0L;
      long double iam = -1.0L;
      CalcNumberAllelesExp(smm, iam, E, hRD);
      if (smm >= 1)
        std::fprintf(f, "%f\t%f\t", static_cast<double>(smm), static_cast<double>(iam));
      else
        NotDefined(f, 2);
      // Nei's diversity needs independent copies and a polymorphic sample.
      // Fis is printed with its sign: a heterozygote excess is negative.
      const long double hs = (c.isHaploid() || c.numAlleles < 2) ? -1 : c.CalcHsk(true);
      const long double ho = c.CalcHetobs();
      if (hs > 0 && ho >= 0) {
        std::fprintf(f, "%f\t%f\t", static_cast<double>(hs), static_cast<double>(1 - ho / hs));
      } else if (hs >= 0) {
        std::fprintf(f, "%f\t", static_cast<double>(hs));
        NotDefined(f, 1);
      } else {
        NotDefined(f, 2);
      }
      for (int i = 0; i < c.numAlleles; ++i) std::fprintf(f, "%f\t", static_cast<double>(c.GetFrequenz(i)));
      std::fputc('\n', f);
    }
  }
  CloseResult(file);
  LogStep("Create tabular result files...");
  ReturnToResultFolder();
  AUSGABE(35, nullptr);
  return 0;
}
