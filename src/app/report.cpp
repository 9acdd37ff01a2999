// The report of a run: the collector is started with the data set's
// populations and loci before the analyses, which fill it as they write
// their files; at the end the report files are written into the result
// folder beside the others.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/analysedataobj.h"
#include "report/report.h"

namespace {

// Every file below the result folder, relative to it, sorted.
std::vector<std::string> WrittenFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  const std::filesystem::path root(folder);
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path().lexically_relative(root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void AnalyseDataObj::StartReport() {
  Report = std::make_unique<qvl::report::Results>();
  qvl::report::Results& r = *Report;
  r.dataFile = DataFileBaseName.empty() ? DataFileName : DataFileBaseName;
  if (!DataSet) return;
  const Datensatz& data = *DataSet;
  const int pops = data.GetPopAnzahl();
  const int loci = data.GetLociAnzahl();
  for (int p = 1; p <= pops; ++p) r.populations.push_back({data.GetPopName(p), data.GetAnzDatenChromosome(p) / 2});
  for (int l = 1; l <= loci; ++l) {
    qvl::report::LocusInfo info;
    info.name = data.GetLociName(l);
    const LociObj& locus = data.Locus(l);
    for (int p = 1; p <= pops; ++p) {
      const int entries = data.GetAnzDatenChromosome(p);
      info.copies += entries;
      for (int k = 0; k < entries; ++k)
        if (locus.GetDataChromosom(p, k) < 0) ++info.missing;
    }
    r.loci.push_back(info);
  }
  const std::uint32_t sw = Settings.Switches;
  r.ran.push_back("allele counts, descriptive statistics, summary, group results, error report");
  if ((sw & SW_POP_DIST) && Settings.PopDistFlags != 0) r.ran.push_back("population distances");
  if ((sw & SW_IND_DIST) && Settings.IndDistFlags != 0) r.ran.push_back("individual distances");
  if ((sw & SW_FSTAT) && Settings.FstFlags != 0) r.ran.push_back("F-statistics");
  if (sw & SW_HETRANGE) r.ran.push_back("heterozygosity range");
  if (Settings.LinkageTest) r.ran.push_back("linkage disequilibrium");
  if (Settings.PrivateAlleles) r.ran.push_back("private alleles");
  if (Settings.HardyWeinberg) r.ran.push_back("Hardy-Weinberg tests");
  if (Settings.DiffPairwise || Settings.DiffGlobal) r.ran.push_back("differentiation (Jost's D, Gst, G''st)");
  if (!Settings.IbdCoordinates.empty()) r.ran.push_back("isolation by distance");
  if (sw & (SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE | SW_FMT_IM)) r.ran.push_back("files for other programs");
  if (Settings.Amova) r.ran.push_back("AMOVA");
  if (Settings.Pca) r.ran.push_back("principal components");
}

void AnalyseDataObj::FinishReport() {
  qvl::report::Results& r = *Report;
  if (ReturnToResultFolder(true) != 0) return;
  // Allele numbers of the pooled sample, counted by the descriptive statistics.
  if (!PopCounts.empty())
    for (std::size_t l = 0; l < r.loci.size() && l < PopCounts[0].size(); ++l)
      r.loci[l].alleles = PopCounts[0][l].numAlleles;
  // The data-file warnings: each of them while they are few, else their
  // number and the file that lists them.
  if (Warnings.size() > qvl::DataWarnings::kShown)
    r.warnings.push_back("The data file has " + std::to_string(Warnings.size()) +
                         " possible mistakes (read as it stands); Warnings.txt lists them.");
  else
    for (const std::string& w : Warnings.Lines()) r.warnings.push_back("Data file, " + w + ".");
  if (WriteFailed) r.warnings.push_back("Some results are incomplete: see the console messages of the run.");
  r.permutations = PermutationCount;
  const std::vector<qvl::report::OutputFile> files = qvl::report::BuildReport(r, WrittenFiles(ResultFolderPath));
  for (const qvl::report::OutputFile& f : files) {
    FileHandle file = OpenResult(ResultFolder(), f.name);
    if (!file) continue;
    std::fwrite(f.content.data(), 1, f.content.size(), file.get());
    CloseResult(file);
  }
  // The tidy table goes to its file piece by piece.
  FileHandle tidy = OpenResult(ResultFolder(), "results.tsv");
  if (!tidy) return;
  r.TidyTable([&tidy](const char* data, std::size_t size) { std::fwrite(data, 1, size, tidy.get()); });
  CloseResult(tidy);
}
