// The AMOVA of a run: the design from the data set, the analysis, the file
// Structure/AMOVA.xls and the rows of the results collector.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "amova/amova.h"
#include "amova/amovahelpers.h"
#include "core/analysedataobj.h"
#include "output/analysisfolders.h"

namespace {

using qvl::amova::Source;

// The source names of the file and the results table.
const char* SourceName(Source s) {
  switch (s) {
    case qvl::amova::kAmongRegions: return "among regions";
    case qvl::amova::kAmongPopulationsWithinRegions: return "among populations within regions";
    case qvl::amova::kAmongPopulations: return "among populations";
    case qvl::amova::kAmongIndividuals: return "among individuals within populations";
    default: return "within individuals";
  }
}

// The order of the names has to match the enumerator values of Phi, since phi itself is the index.
// A reordered or extended enum needs the same change here.
const char* PhiName(qvl::amova::Phi phi) {
  static const char* const kNames[] = {"Phi_CT", "Phi_SC", "Phi_ST", "Phi_IS", "Phi_IT"};
  return kNames[phi];
}

// The Φ statistic shown in the row of a source, and the source whose test a Φ statistic shares.
qvl::amova::Phi PhiOfSource(Source s) {
  switch (s) {
    case qvl::amova::kAmongRegions: return qvl::amova::kPhiCT;
    case qvl::amova::kAmongPopulationsWithinRegions: return qvl::amova::kPhiSC;
    case qvl::amova::kAmongPopulations: return qvl::amova::kPhiST;
    case qvl::amova::kAmongIndividuals: return qvl::amova::kPhiIS;
    default: return qvl::amova::kPhiIT;
  }
}

std::vector<qvl::amova::Phi> PhisOf(const qvl::amova::Table& t) {
  if (t.regions)
    return {qvl::amova::kPhiCT, qvl::amova::kPhiSC, qvl::amova::kPhiST, qvl::amova::kPhiIS, qvl::amova::kPhiIT};
  return {qvl::amova::kPhiST, qvl::amova::kPhiIS, qvl::amova::kPhiIT};
}

// Any value that is not finite becomes NA. A share of variation divided by a zero total, or a
// p-value that does not exist, therefore prints as NA and not as a platform's spelling of nan or
// inf.
std::string Number(double v, int decimals = 6) {
  if (!std::isfinite(v)) return "NA";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// One table of the file: header, a line per source, the total and the Φ statistics.
void AppendTable(std::string& out, const std::string& title, const qvl::amova::Table& t, const double* p) {
  out += title + "\n";
  out += "Source\td.f.\tSS\tComponent\t% of variation\tPhi\tp\n";
  const double total = t.Total();
  double df = 0, ss = 0;
  // The degrees of freedom and sums of squares are added up here for the total line. One value
  // that is not finite makes that total NA as well.
  for (Source s : t.Sources()) {
    df += t.df[s];
    ss += t.ss[s];
    out += SourceName(s);
    out += "\t" + Number(t.df[s], 0) + "\t" + Number(t.ss[s]) + "\t" + Number(t.sigma[s]) + "\t" +
           Number(100.0 * t.sigma[s] / total, 4) + "\t" + Number(t.PhiOf(PhiOfSource(s))) + "\t" + Number(p[s]) + "\n";
  }
  // The two empty fields at the end keep the total line at the seven columns of the header.
  out += "total\t" + Number(df, 0) + "\t" + Number(ss) + "\t" + Number(total) + "\t100.0000\t\t\n";
  for (qvl::amova::Phi phi : PhisOf(t)) out += std::string(PhiName(phi)) + "\t" + Number(t.PhiOf(phi)) + "\n";
  out += "\n";
}

// The rows of one table: the components with their p-values and d.f., the Φ statistics.
void AddRows(qvl::report::Results& r, int locus, const qvl::amova::Table& t, const double* p, int permutations) {
  // Binomial standard error of a permutation p-value: 0.05 from 1000 permutations gives sqrt(0.05
  // * 0.95 / 1000), about 0.0069. Without permutations or without a p-value it is kNA, which also
  // avoids dividing by zero.
  auto se = [permutations](double pv) {
    return std::isfinite(pv) && permutations > 0 ? std::sqrt(pv * (1 - pv) / permutations) : qvl::report::kNA;
  };
  for (Source s : t.Sources()) {
    // Converting a NaN or infinity to long is undefined, so d.f. that are not finite are passed as
    // -1.
    const long df = std::isfinite(t.df[s]) ? static_cast<long>(t.df[s]) : -1;
    r.Add("amova", SourceName(s), qvl::report::kAll, qvl::report::kNone, locus, t.sigma[s], p[s], df).pSe = se(p[s]);
  }
  for (qvl::amova::Phi phi : PhisOf(t)) {
    // Φ_ST with regions has no test of its own.
    double pv = qvl::report::kNA;
    // The p-value is found through the source that maps to this statistic. When no source of the
    // table does, pv stays kNA and its standard error too.
    for (Source s : t.Sources())
      if (PhiOfSource(s) == phi) pv = p[s];
    r.Add("amova", PhiName(phi), qvl::report::kAll, qvl::report::kNone, locus, t.PhiOf(phi), pv).pSe = se(pv);
  }
}

}  // namespace

qvl::amova::Design AmovaDesign(const Datensatz& data, const qvl::amova::Regions* regions, bool sizeDistance) {
  qvl::amova::Design d;
  d.distance = sizeDistance ? qvl::amova::Distance::Size : qvl::amova::Distance::Identity;
  d.populations = std::max(0, data.GetPopAnzahl());
  for (int p = 1; p <= d.populations; ++p) {
    const int individuals = std::max(0, data.GetAnzDatenChromosome(p) / 2);
    // One entry per individual holding its 0-based population: populations of 2 and 3 individuals
    // give 0, 0, 1, 1, 1. The running index of the locus loop below points into this list.
    d.population.insert(d.population.end(), static_cast<std::size_t>(individuals), p - 1);
  }
  if (regions != nullptr) {
    d.regions = static_cast<int>(regions->names.size());
    d.region = regions->regionOf;
  }
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
    const LociObj& locus = data.Locus(l);
    qvl::amova::LocusCopies copies;
    copies.name = data.GetLociName(l);
    const int motif = data.GetLociRepeatMuster(l);
    // Scales squared size differences to squared repeat units: with a motif of 2 the factor is
    // 0.25, so a difference of 4 counts 16 * 0.25 = 4, the square of two repeats.
    if (sizeDistance && motif > 0) copies.scale = 1.0 / (static_cast<double>(motif) * motif);
    std::vector<int> sizes;  // per copy, then replaced by the allele index
    int index = 0;
    for (int p = 0; p < d.populations; ++p) {
      const ChromosomeArray& chromosomes = locus.popData[static_cast<std::size_t>(p)];
      const ChromosomeArray& info = locus.popInfo[static_cast<std::size_t>(p)];
      // The index advances for untyped individuals too, so that it means the same individual at
      // every locus and stays in step with d.population. The getters count populations from 1,
      // popData and popInfo from 0.
      for (int k = 0; k + 1 < chromosomes.used; k += 2, ++index) {
        const int a = chromosomes.entries[static_cast<std::size_t>(k)];
        const int b = chromosomes.entries[static_cast<std::size_t>(k) + 1];
        const bool haploid = (info.entries[static_cast<std::size_t>(k)] & 1) != 0;
        // A haploid-marked individual holds one gene copy; a diploid one is
        // typed when both copies are.
        if (haploid && (a >= 0 || b >= 0)) {
          copies.individual.push_back(index);
          copies.first.push_back(static_cast<int>(sizes.size()));
          // A negative entry is a missing copy. When a haploid individual has both entries filled,
          // the first one is taken.
          sizes.push_back(a >= 0 ? a : b);
        } else if (!haploid && a >= 0 && b >= 0) {
          copies.individual.push_back(index);
          copies.first.push_back(static_cast<int>(sizes.size()));
          sizes.push_back(a);
          sizes.push_back(b);
        }
      }
    }
    // The closing offset lets the copies of typed individual i be read as first[i] up to first[i +
    // 1], for the last one as well. A diploid 120/124 followed by a haploid 120 gives offsets 0,
    // 2, 3.
    copies.first.push_back(static_cast<int>(sizes.size()));
    std::vector<int> distinct = sizes;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    copies.alleles = static_cast<int>(distinct.size());
    for (int s : distinct) copies.code.push_back(s);
    copies.allele.reserve(sizes.size());
    // Each size is replaced by its position in the sorted distinct sizes: 120, 124, 120 becomes 0,
    // 1, 0. The search always hits, because distinct was built from the same values.
    for (int s : sizes)
      copies.allele.push_back(
          static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), s) - distinct.begin()));
    d.loci.push_back(std::move(copies));
  }
  return d;
}

std::vector<std::string> PopulationNames(const Datensatz& data) {
  std::vector<std::string> names;
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) names.push_back(data.GetPopName(p));
  return names;
}

int AnalyseDataObj::CalcAmova() {
  if (!DataSet) return -4;
  const Datensatz& data = *DataSet;
  std::printf("\nCalculate AMOVA\n! Please wait...\n");
  std::fflush(stdout);

  qvl::amova::Regions regions;
  const bool withRegions = !Settings.AmovaRegions.empty();
  if (withRegions) {
    std::string error;
    // Reading the regions comes before the analysis and the output folder, so a faulty regions
    // file ends the step with nothing computed or written. The names go in data order, which makes
    // regionOf line up with the populations of the design.
    if (!qvl::amova::ReadRegions(Settings.AmovaRegions, PopulationNames(data), regions, error)) {
      ReportUnfinished("The AMOVA", error.c_str());
      return -1;
    }
  }
  const qvl::amova::Design design = AmovaDesign(data, withRegions ? &regions : nullptr, Settings.AmovaSizeDistance);
  const qvl::amova::Result result = qvl::amova::Run(design, Settings.AmovaPermutations, SeedUsed, Settings.Threads);

  const qvl::SubFolder sub = qvl::StructureFolder(*this);
  // Without the folder the step ends here, and the report gets no rows either. A file that cannot
  // be opened is different: the rows below are still added and the return value is 0.
  if (sub.status() != 0) return sub.status();
  FileHandle file = OpenResult(sub.folder(), "AMOVA.xls");
  if (file) {
    const char* distance = Settings.AmovaSizeDistance ? "squared size difference" : "identity";
    std::string text;
    text += "AMOVA over loci (distance between alleles: " + std::string(distance) + "; " +
            std::to_string(result.permutations) + " permutations; " + std::to_string(result.summed.size()) + " of " +
            std::to_string(design.loci.size()) + " loci)";
    AppendTable(text, "", result.total, result.pTotal.data());
    // The results per locus are read with the index of design.loci, so the three vectors must keep
    // the same order and length.
    for (std::size_t l = 0; l < design.loci.size(); ++l)
      AppendTable(text, "Locus " + design.loci[l].name, result.loci[l], result.pLocus[l].data());
    // The return value is not needed here, since CloseResult reports a failed write and sets
    // WriteFailed.
    std::fwrite(text.data(), 1, text.size(), file.get());
    CloseResult(file);
  }
  if (Report) {
    AddRows(*Report, qvl::report::kAll, result.total, result.pTotal.data(), result.permutations);
    // Loci are numbered from 0 in the rows; the table over all loci carries kAll instead.
    for (std::size_t l = 0; l < design.loci.size(); ++l)
      AddRows(*Report, static_cast<int>(l), result.loci[l], result.pLocus[l].data(), result.permutations);
  }
  LogStep("Calculate AMOVA");
  std::printf("\n... Finished AMOVA!\n");
  std::fflush(stdout);
  return 0;
}
