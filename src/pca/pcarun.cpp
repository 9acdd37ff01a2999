// The principal components of a run: the allele-frequency matrix of the
// individuals, the analysis, the files Structure/PCA_eigenvalues.xls,
// PCA_scores.xls and PCA_loadings.xls, the rows and the scatter of the
// results collector.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "output/analysisfolders.h"
#include "pca/pca.h"
#include "pca/pcahelpers.h"

namespace {

// Also the row stride of r.scores in CalcPca, so the value passed to Compute and the one used for
// indexing must stay the same. The scatter reads the second column, so it may not drop below 2.
constexpr int kScoreAxes = 10;
constexpr int kLoadingAxes = 3;

// Ten significant digits in the "C" style, with "NA" for NaN, which Compute leaves in the columns
// of axes it could not fill.
std::string Number(double v) {
  if (!std::isfinite(v)) return "NA";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

// The table arrives complete, so one fwrite puts it out. False means that no file could be opened;
// otherwise the outcome of CloseResult is passed on.
bool WriteText(AnalyseDataObj& obj, const qvl::Folder& folder, const char* name, const std::string& text) {
  FileHandle file = obj.OpenResult(folder, name);
  if (!file) return false;
  std::fwrite(text.data(), 1, text.size(), file.get());
  return obj.CloseResult(file);
}

}  // namespace

// Works in two passes. The first fixes the rows, population by population; the second walks the
// loci and fills those rows in the same order, so names, population and matrix rows agree by
// index.
PcaMatrix PcaMatrixOf(const Datensatz& data) {
  PcaMatrix m;
  const int pops = std::max(0, data.GetPopAnzahl());
  for (int p = 1; p <= pops; ++p) {
    // Two chromosome entries make one individual: 40 entries give 20 rows.
    const int individuals = std::max(0, data.GetAnzDatenChromosome(p) / 2);
    for (int i = 0; i < individuals; ++i) {
      m.names.push_back(data.IndividualName(p, i));
      m.population.push_back(p - 1);
    }
  }
  const int rows = static_cast<int>(m.population.size());
  // Per locus: the typed genotypes as their two sizes (-1 untyped), then
  // one column per distinct size.
  std::vector<std::vector<double>> columns;
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
    const LociObj& locus = data.Locus(l);
    // Both vectors are set together or left at -1 together, so the later steps test first alone.
    std::vector<int> first(static_cast<std::size_t>(rows), -1), second(static_cast<std::size_t>(rows), -1);
    // Runs on across the populations instead of restarting, because the matrix has one row
    // sequence for the whole data set.
    int row = 0;
    for (int p = 0; p < pops; ++p) {
      const ChromosomeArray& chromosomes = locus.popData[static_cast<std::size_t>(p)];
      const ChromosomeArray& info = locus.popInfo[static_cast<std::size_t>(p)];
      // The test on k + 1 leaves out an odd last entry, and the one on row keeps the writes below
      // inside first and second.
      for (int k = 0; k + 1 < chromosomes.used && row < rows; k += 2, ++row) {
        const int a = chromosomes.entries[static_cast<std::size_t>(k)];
        const int b = chromosomes.entries[static_cast<std::size_t>(k) + 1];
        // A haploid-marked individual's one allele counts whole.
        if ((info.entries[static_cast<std::size_t>(k)] & 1) != 0) {
          // Either entry may hold the allele, and a is preferred. Storing it twice makes the
          // column formula below yield 0.5 * (1 + 1) = 1.
          if (a >= 0 || b >= 0)
            first[static_cast<std::size_t>(row)] = second[static_cast<std::size_t>(row)] = a >= 0 ? a : b;
        } else if (a >= 0 && b >= 0) {
          // A genotype with one missing allele does not get here, so it stays at -1 and counts as
          // wholly untyped.
          first[static_cast<std::size_t>(row)] = a;
          second[static_cast<std::size_t>(row)] = b;
        }
      }
    }
    std::vector<int> sizes;
    for (int r = 0; r < rows; ++r)
      if (first[static_cast<std::size_t>(r)] >= 0) {
        sizes.push_back(first[static_cast<std::size_t>(r)]);
        sizes.push_back(second[static_cast<std::size_t>(r)]);
      }
    std::sort(sizes.begin(), sizes.end());
    // unique drops neighbouring repeats only, so the sort has to come first. Genotypes 120/124 and
    // 120/120 give 120, 120, 120, 124 and end as the two columns 120 and 124.
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    for (int s : sizes) {
      std::vector<double> column(static_cast<std::size_t>(rows));
      for (int r = 0; r < rows; ++r) {
        const std::size_t k = static_cast<std::size_t>(r);
        // 120/124 gives 0.5 in both of its columns, 120/120 gives 1 and 0, so a typed row sums to
        // 1 over the columns of a locus. An untyped one is NaN in all of them.
        column[k] = first[k] < 0 ? std::numeric_limits<double>::quiet_NaN()
                                 : 0.5 * ((first[k] == s ? 1 : 0) + (second[k] == s ? 1 : 0));
      }
      // Column and name are pushed in step, which keeps alleles[j] the name of column j. A locus
      // without typed genotypes adds neither.
      columns.push_back(std::move(column));
      m.alleles.push_back(data.GetLociName(l) + "." + std::to_string(s));
    }
  }
  m.matrix.rows = rows;
  m.matrix.cols = static_cast<int>(columns.size());
  // Turns the list of columns into the row-major layout Compute reads: entry (r, j) goes to r *
  // cols + j.
  m.matrix.values.resize(static_cast<std::size_t>(rows) * columns.size());
  for (std::size_t j = 0; j < columns.size(); ++j)
    for (int r = 0; r < rows; ++r)
      m.matrix.values[static_cast<std::size_t>(r) * columns.size() + j] = columns[j][static_cast<std::size_t>(r)];
  return m;
}

// Returns 0 when the run is through, -4 without a data set, -1 in a build without Eigen, or the
// status of the folder when that is not 0.
int AnalyseDataObj::CalcPca() {
  if (!DataSet) return -4;
  if (!qvl::pca::Available()) {
    ReportUnfinished("The principal components (-pca)",
                     "not available in this build (it was built without Eigen 3, Debian package libeigen3-dev)");
    return -1;
  }
  const Datensatz& data = *DataSet;
  std::printf("\nCalculate principal components of the individuals\n! Please wait...\n");
  std::fflush(stdout);
  const PcaMatrix m = PcaMatrixOf(data);
  const qvl::pca::Result r = qvl::pca::Compute(m.matrix, kScoreAxes, kLoadingAxes, Settings.Threads);

  const qvl::SubFolder sub = qvl::StructureFolder(*this);
  if (sub.status() != 0) return sub.status();
  // Counts the positive eigenvalues, which may be none or more than kScoreAxes. The eigenvalue
  // table lists them all, the score table stops at kScoreAxes.
  const int axes = static_cast<int>(r.eigenvalues.size());
  // The divisor is the whole variance, including eigenvalues dropped as zero. Valid for a below
  // axes only.
  auto percent = [&r](int a) { return 100.0 * r.eigenvalues[static_cast<std::size_t>(a)] / r.totalVariance; };

  std::string text = "Axis\tEigenvalue\tPercent\n";
  for (int a = 0; a < axes; ++a)
    text += "PC" + std::to_string(a + 1) + "\t" + Number(r.eigenvalues[static_cast<std::size_t>(a)]) + "\t" +
            Number(percent(a)) + "\n";
  WriteText(*this, sub.folder(), "PCA_eigenvalues.xls", text);

  text = "Individual\tPopulation";
  for (int a = 1; a <= kScoreAxes; ++a) text += "\tPC" + std::to_string(a);
  text += "\n";
  for (int i = 0; i < m.matrix.rows; ++i) {
    // population is 0-based, GetPopName counts from 1.
    text +=
        m.names[static_cast<std::size_t>(i)] + "\t" + data.GetPopName(m.population[static_cast<std::size_t>(i)] + 1);
    // The number of columns is fixed by the header, so axes beyond the positive ones are written
    // as NA instead of being left out.
    for (int a = 0; a < kScoreAxes; ++a)
      text += "\t" + Number(r.scores[static_cast<std::size_t>(i) * kScoreAxes + static_cast<std::size_t>(a)]);
    text += "\n";
  }
  WriteText(*this, sub.folder(), "PCA_scores.xls", text);

  text = "Allele";
  for (int a = 1; a <= kLoadingAxes; ++a) text += "\tPC" + std::to_string(a);
  text += "\n";
  for (int j = 0; j < m.matrix.cols; ++j) {
    text += m.alleles[static_cast<std::size_t>(j)];
    for (int a = 0; a < kLoadingAxes; ++a)
      text += "\t" + Number(r.loadings[static_cast<std::size_t>(j) * kLoadingAxes + static_cast<std::size_t>(a)]);
    text += "\n";
  }
  WriteText(*this, sub.folder(), "PCA_loadings.xls", text);

  if (Report) {
    for (int a = 0; a < axes; ++a) {
      qvl::report::Row& row = Report->Add("pca", "eigenvalue", qvl::report::kAll, qvl::report::kNone,
                                          qvl::report::kNone, r.eigenvalues[static_cast<std::size_t>(a)]);
      row.locusLabel = Report->Intern("PC" + std::to_string(a + 1));
    }
    // With fewer than two axes there is no PC2 to plot, and percent(1) would read past the end of
    // the eigenvalues.
    if (axes >= 2) {
      qvl::report::ScatterPlot plot;
      plot.analysis = "pca";
      plot.title = "Principal components of the individuals";
      plot.file = "report_pca.svg";
      plot.note = "PC1 and PC2 scores of every individual, coloured by population (Structure/PCA_scores.xls)";
      // Rounds to one decimal: 23.456 becomes 234.56, then 235, then 23.5.
      plot.xLabel = "PC1 (" + Number(std::round(percent(0) * 10) / 10) + " %)";
      plot.yLabel = "PC2 (" + Number(std::round(percent(1) * 10) / 10) + " %)";
      for (int i = 0; i < m.matrix.rows; ++i) {
        plot.x.push_back(r.scores[static_cast<std::size_t>(i) * kScoreAxes]);
        plot.y.push_back(r.scores[static_cast<std::size_t>(i) * kScoreAxes + 1]);
        plot.group.push_back(m.population[static_cast<std::size_t>(i)]);
      }
      // Pushed in population order, so the 0-based group values above index this list directly.
      for (int p = 1; p <= data.GetPopAnzahl(); ++p) plot.groupNames.push_back(data.GetPopName(p));
      Report->scatters.push_back(std::move(plot));
    }
  }
  LogStep("Calculate principal components of the individuals");
  std::printf("\n... Finished principal components!\n");
  std::fflush(stdout);
  return 0;
}
