// The isolation-by-distance run: the genetic distance Fst/(1 - Fst) of every
// population pair against the geographic distance (or its natural log),
// in the sub-folder "Structure" (shared with the other analyses of
// population structure):
//   IBD_pairs.xls        every pair: Fst, Fst/(1 - Fst), the distance and its log
//   IBD_regression.xls   slope, intercept, Mantel r and p, the slope's interval
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "ibd/coordinates.h"
#include "ibd/ibdkernel.h"
#include "numeric/workers.h"
#include "output/analysisfolders.h"
#include "output/ausgabe.h"
#include "output/memorylimit.h"
#include "output/textcells.h"

namespace {

// "%.10g", or "n.d." for an undefined value.
std::string Number(double v) {
  if (!std::isfinite(v)) return "n.d.";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

// Runs the whole analysis, from reading the coordinates to tables, report rows and log. It returns
// 0 when done, and also when no coordinates file is set or no data is loaded; -1 means that the
// coordinates could not be used, the tables would exceed the memory limit or the sub-folder could
// not be had. These checks come before any of the heavy computation.
int AnalyseDataObj::CalcIsolationByDistance() {
  const RunSettings& s = Settings;
  if (s.IbdCoordinates.empty() || !DataSet) return 0;
  // The allele counts must exist before PairComponents reads them below.
  if (PopCounts.empty()) CountAllels();
  const Datensatz& data = *DataSet;
  const int pops = data.GetPopAnzahl();
  std::vector<std::string> names;
  // The data numbers populations from 1, while names, points and the matrix count from 0, so
  // names[0] is population 1.
  for (int p = 1; p <= pops; ++p) names.push_back(data.GetPopName(p));
  std::vector<qvl::ibd::Point> points;
  std::string error;
  if (!qvl::ibd::CheckCoordinatesFile(s.IbdCoordinates, names, s.IbdLatLon, points, error)) {
    std::printf("\n-ibd: %s %s\n", ConsoleText(s.IbdCoordinates).c_str(), ConsoleText(error).c_str());
    std::fflush(stdout);
    ReportUnfinished("The isolation by distance", "the coordinates file cannot be used");
    return -1;
  }
  // Computed in double so that large data cannot overflow an int. With 100 populations there are
  // 4950 pairs, and with 1000 loci the estimate below is 4950 * 24064 = 119116800.
  const double pairs = 0.5 * pops * (pops - 1.0);
  if (!qvl::FitsMemoryLimit(pairs * (24.0 * LociCount + 64.0), "The isolation-by-distance tables")) {
    WriteFailed = true;
    return -1;
  }
  AUSGABE(2793, nullptr);
  const qvl::SubFolder sub = qvl::StructureFolder(*this);
  if (sub.status() != 0) return -1;

  // One pool serves the components, the permutations and the bootstrap in turn.
  qvl::WorkerPool pool(qvl::ThreadCount(s.Threads));
  const qvl::ibd::PairComponents components(PopCounts, qvl::fst::HetChoiceFromFlags(s.FstFlags), pool);
  const std::vector<double> fst = components.Fst();
  const std::size_t n = static_cast<std::size_t>(pops);
  // Kept as a full square, not as a list of pairs, because the Mantel test looks up pairs of
  // rearranged populations in either order.
  std::vector<double> geographic(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const double d = qvl::ibd::Distance(points[i], points[j], s.IbdLatLon);
      // Two populations at the same place have no logarithm of their distance; NaN makes the fit
      // skip that pair, where minus infinity would have no meaning. The diagonal becomes NaN as
      // well, but it is not read, since a pair joins two different populations.
      geographic[i * n + j] = s.IbdLog ? (d > 0 ? std::log(d) : NAN) : d;
    }
  std::vector<double> x, y;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      x.push_back(geographic[i * n + j]);
      // x has just grown, so its last index is the number of this pair; the loops run in the order
      // (0,1), (0,2) and so on, in which fst is stored.
      y.push_back(qvl::ibd::GeneticDistance(fst[x.size() - 1]));
    }
  const qvl::ibd::Line line = qvl::ibd::FitLine(x, y);
  const qvl::ibd::MantelResult mantel =
      qvl::ibd::Mantel(geographic, y, pops, s.IbdPermutations, qvl::StreamRandom(SeedUsed, "ibd"), pool);
  // Stays NaN when no replicates are asked for, and the report row below then carries undefined
  // bounds.
  qvl::PercentileBounds interval{NAN, NAN, 0};
  if (s.IbdReplicates > 0) {
    const qvl::LocusBootstrap boot(LociCount, s.IbdReplicates, qvl::StreamRandom(SeedUsed, "ibd", 1));
    // Each replicate refits the slope against the same x; only the genetic distances change with
    // the drawn loci.
    interval = qvl::PercentileInterval(qvl::ibd::BootstrapSlopes(components, x, boot, pool), 0.95);
  }

  const char* unit = s.IbdLatLon ? "distance (km)" : "distance";
  std::string table = std::string("Population 1\tPopulation 2\tFst\tFst/(1-Fst)\t") + unit + "\tln(" + unit + ")\n";
  std::size_t k = 0;
  // k advances with every inner step, so it stays on the pair (i, j) in fst and y.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j, ++k) {
      // Measured again because the matrix may already hold logarithms; the table shows both the
      // distance and its logarithm whichever one was fitted.
      const double d = qvl::ibd::Distance(points[i], points[j], s.IbdLatLon);
      table += names[i] + "\t" + names[j];
      qvl::AppendTabValue(table, fst[k]);
      qvl::AppendTabValue(table, y[k]);
      qvl::AppendTabValue(table, d);
      qvl::AppendTabValue(table, d > 0 ? std::log(d) : NAN);
      table += '\n';
    }
  const std::string against = s.IbdLog ? std::string("ln(") + unit + ")" : std::string(unit);
  std::string summary = "Statistic\tValue\n";
  summary += "genetic distance\tFst/(1-Fst)\ngeographic distance\t" + against + "\n";
  // The pairs used in the fit, which can be fewer than the rows of IBD_pairs.xls: those with an
  // undefined Fst, an Fst of 1 or no logarithm are left out.
  summary += "pairs\t" + std::to_string(line.n) + "\n";
  summary += "slope\t" + Number(line.slope) + "\nintercept\t" + Number(line.intercept) + "\n";
  summary += "Mantel r\t" + Number(mantel.r) + "\nMantel p\t" + Number(mantel.p) + "\n";
  summary += "permutations\t" + std::to_string(s.IbdPermutations) + "\n";
  if (s.IbdReplicates > 0) {
    summary += "slope 2.5%\t" + Number(interval.low) + "\nslope 97.5%\t" + Number(interval.high) + "\n";
    summary += "bootstrap replicates over loci\t" + std::to_string(s.IbdReplicates) + "\n";
  }
  for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"IBD_pairs.xls", &table},
                                   std::pair<const char*, const std::string*>{"IBD_regression.xls", &summary}}) {
    FileHandle file = OpenResult(sub.folder(), name);
    // A table that cannot be opened is passed over, and the other one is still tried.
    if (!file) continue;
    std::fwrite(text->data(), 1, text->size(), file.get());
    CloseResult(file);
  }

  // The report is optional; the tables above are written without it too.
  if (Report) {
    using qvl::report::kAll;
    using qvl::report::kNA;
    using qvl::report::kNone;
    const char* analysis = "isolation by distance";
    qvl::report::Row& slope = Report->Add(analysis, "slope", kAll, kNone, kAll, line.slope, kNA, line.n);
    slope.ciLow = interval.low;
    slope.ciHigh = interval.high;
    Report->Add(analysis, "intercept", kAll, kNone, kAll, line.intercept, kNA, line.n);
    // Only this row has a p-value and its standard error; slope and intercept are entered without
    // a p-value.
    Report->Add(analysis, "Mantel r", kAll, kNone, kAll, mantel.r, mantel.p, line.n).pSe = mantel.se;
    qvl::report::ScatterPlot plot;
    plot.analysis = analysis;
    plot.title = "Isolation by distance";
    plot.xLabel = against;
    plot.yLabel = "Fst/(1-Fst)";
    plot.file = "report_ibd.svg";
    plot.note =
        "Genetic distance Fst/(1-Fst) of every population pair (pairwise Fst of Weir and Cockerham 1984) "
        "against " +
        against + ", with the least-squares line (Rousset 1997; the points are in Structure/IBD_pairs.xls)";
    // All pairs are handed over, including those with NaN that the fit skipped, so the plot can
    // hold more entries than line.n.
    plot.x = x;
    plot.y = y;
    plot.slope = line.slope;
    plot.intercept = line.intercept;
    Report->scatters.push_back(std::move(plot));
  }
  std::string step = "     Calculated isolation by distance: Fst/(1-Fst) against " + against + ", " +
                     std::to_string(s.IbdPermutations) + " Mantel permutations";
  // The bootstrap is named only when it ran, whereas the permutation count is logged even when it
  // is 0.
  if (s.IbdReplicates > 0) step += ", " + std::to_string(s.IbdReplicates) + " bootstrap replicates over loci";
  LogStep(step.c_str());
  AUSGABE(2794, nullptr);
  return 0;
}
