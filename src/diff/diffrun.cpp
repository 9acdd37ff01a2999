// The differentiation run: Jost's D, Nei and Chesser's Gst and Hedrick's
// G''st of every population pair and over all populations, per locus and
// over loci, with percentile intervals from a bootstrap over loci, in the
// sub-folder "Differentiation":
//   D_Jost.xls, Gst_NeiChesser.xls, G2st_Hedrick.xls   one matrix per measure over loci
//   *_per_locus.xls                                     the measure of every pair at every locus
//   Differentiation_pairs.xls                           every pair over loci (with its intervals)
//   Differentiation_global.xls                          all populations, per locus and over loci
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "diff/diffkernel.h"
#include "numeric/streams.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/matrixfiles.h"
#include "output/memorylimit.h"
#include "output/textcells.h"

namespace {

using qvl::diff::Measures;
using qvl::diff::SetLoci;

// An index from 0 to 2 selects a measure throughout; the name arrays below must keep the order
// that Pick uses.
constexpr int kMeasures = 3;
const char* const kStatistics[kMeasures] = {"Jost D", "Gst (Nei & Chesser)", "G''st"};
const char* const kMatrixFiles[kMeasures] = {"D_Jost.xls", "Gst_NeiChesser.xls", "G2st_Hedrick.xls"};
const char* const kLocusFiles[kMeasures] = {"D_Jost_per_locus.xls", "Gst_NeiChesser_per_locus.xls",
                                            "G2st_Hedrick_per_locus.xls"};

double Pick(const Measures& m, int which) { return which == 0 ? m.jostD : (which == 1 ? m.gst : m.gpp); }
// Returns a reference into the argument, which must outlive its use.
const qvl::PercentileBounds& Pick(const qvl::diff::Intervals& i, int which) {
  return which == 0 ? i.jostD : (which == 1 ? i.gst : i.gpp);
}

// One set of populations with what the run found for it.
struct SetResult {
  // Zero-based population indices. Declared before loci, because members are built in declaration
  // order and loci is computed from pops.
  std::vector<int> pops;
  SetLoci loci;
  double meanHs = 0, meanHt = 0;  // before overLoci, which sets them
  Measures overLoci;
  // Stays zero-initialised when there is no bootstrap, so the writers look at it only when their
  // intervals flag is set.
  qvl::diff::Intervals intervals{};
  SetResult(const qvl::diff::FrequencyTable& table, std::vector<int> members)
      : pops(std::move(members)), loci(table, pops), overLoci(loci.OverLoci(&meanHs, &meanHt)) {}
};

// Computes each set of populations on the worker pool, then writes tables and report rows from the
// finished sets on the calling thread. It keeps references to the analysis object and the folder,
// so both must outlive it.
class DiffRun {
 public:
  // Dereferences DataSet, so the caller has to rule out a null one first.
  DiffRun(AnalyseDataObj& obj, const qvl::Folder& folder)
      : obj_(obj), folder_(folder), data_(*obj.DataSet), pops_(data_.GetPopAnzahl()), loci_(data_.GetLociAnzahl()) {}

  int Run() {
    const RunSettings& s = obj_.Settings;
    // The product is formed in floating point, so many populations cannot overflow an int; 10
    // populations give 45 pairs.
    const double pairs = s.DiffPairwise ? 0.5 * pops_ * (pops_ - 1.0) : 0.0;
    // The per-locus estimates of every pair are held for the per-locus tables.
    if (!qvl::FitsMemoryLimit(pairs * loci_ * 44.0 + 8.0 * kMeasures * pairs, "The differentiation tables")) {
      obj_.WriteFailed = true;
      return -1;
    }
    // Built once and only read afterwards, so the workers can share it without a lock.
    const qvl::diff::FrequencyTable table(obj_.PopCounts);
    // Stays null when no replicates are asked for, which switches the intervals off. All sets
    // share the one object, so replicate r draws the same loci for every pair and for the global
    // set.
    std::unique_ptr<qvl::LocusBootstrap> boot;
    if (s.DiffReplicates > 0)
      boot = std::make_unique<qvl::LocusBootstrap>(loci_, s.DiffReplicates, qvl::StreamRandom(obj_.SeedUsed, "diff"));
    // The sets: every pair in the order of the per-locus tables, then all populations.
    std::vector<std::vector<int>> members;
    // This loop order has to agree with PairIndex, which later finds a pair by its position alone.
    if (s.DiffPairwise)
      for (int a = 0; a < pops_; ++a)
        for (int b = a + 1; b < pops_; ++b) members.push_back({a, b});
    // The global set goes last: the pair count below and sets.back() both depend on it.
    if (s.DiffGlobal) {
      std::vector<int> all;
      for (int p = 0; p < pops_; ++p) all.push_back(p);
      members.push_back(all);
    }
    // One slot per set, sized beforehand, so each task writes just its own element and the order
    // does not depend on which worker ends first.
    std::vector<std::unique_ptr<SetResult>> sets(members.size());
    qvl::WorkerPool pool(qvl::ThreadCount(s.Threads));
    pool.Start(static_cast<int>(members.size()), [&](int i, int) {
      auto set = std::make_unique<SetResult>(table, members[static_cast<std::size_t>(i)]);
      if (boot) set->intervals = qvl::diff::IntervalsOf(set->loci, *boot);
      sets[static_cast<std::size_t>(i)] = std::move(set);
    });
    // The tasks use table, members, boot and sets by reference, and the code below reads the sets,
    // so the pool has to be finished here.
    pool.Finish();
    // Three populations with both options on give four sets, of which three are pairs.
    const std::size_t pairCount = s.DiffPairwise ? sets.size() - (s.DiffGlobal ? 1 : 0) : 0;
    if (s.DiffPairwise) WritePairs(sets, pairCount, boot != nullptr);
    if (s.DiffGlobal) WriteGlobal(*sets.back(), boot != nullptr);
    return 0;
  }

 private:
  // Index of pair (a, b), a < b, in the pair order.
  std::size_t PairIndex(int a, int b) const {
    // The first term counts the pairs whose first member is below a, the second the step within
    // a's own run. With 4 populations the order is 01, 02, 03, 12, 13, 23, and (1, 3) gives 1 * 6
    // / 2 + 1 = 4. The product is even for every a, so the halving is exact.
    return static_cast<std::size_t>(a) * static_cast<std::size_t>(2 * pops_ - a - 1) / 2 +
           static_cast<std::size_t>(b - a - 1);
  }

  void WriteText(const char* name, const std::string& text) {
    FileHandle file = obj_.OpenResult(folder_, name);
    // A file that does not open is passed over, and the run goes on with the next one.
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file.get());
    obj_.CloseResult(file);
  }

  void WritePairs(const std::vector<std::unique_ptr<SetResult>>& sets, std::size_t pairCount, bool intervals) {
    // Each pair is stored once with a < b, so the indices are swapped for the lower half of the
    // matrix; the diagonal has no set and is 0 by definition.
    const auto value = [&](int which, int a, int b) {
      if (a == b) return 0.0;
      const SetResult& set = *sets[a < b ? PairIndex(a, b) : PairIndex(b, a)];
      return Pick(set.overLoci, which);
    };
    // The matrices over loci: the population count, then one line per
    // population with its name and a cell per population.
    for (int m = 0; m < kMeasures; ++m) {
      std::string text = std::to_string(pops_) + "\n";
      for (int a = 0; a < pops_; ++a) {
        // Names are looked up by 1-based number, while the sets and matrices count from 0.
        text += data_.GetPopName(a + 1);
        for (int b = 0; b < pops_; ++b) qvl::AppendTabValue(text, value(m, a, b));
        text += '\n';
      }
      WriteText(kMatrixFiles[m], text);
    }
    // The per-locus tables: two header rows naming the pair of each column,
    // then one line per locus.
    for (int m = 0; m < kMeasures; ++m) {
      FileHandle file = obj_.OpenResult(folder_, kLocusFiles[m]);
      if (!file) continue;
      qvl::dist::WritePairHeader(file.get(), data_, 1);
      std::string line;
      for (int l = 0; l < loci_; ++l) {
        line = data_.GetLociName(l + 1);
        // The cells follow the pair order, which the header's columns must share. If either
        // population is untyped at the locus, k is below 2 and the cell is undefined.
        for (std::size_t i = 0; i < pairCount; ++i) qvl::AppendTabValue(line, Pick(sets[i]->loci.AtLocus(l), m));
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), file.get());
      }
      obj_.CloseResult(file);
    }
    // Every pair over loci, with the loci it rests on and its intervals.
    std::string text = "Population 1\tPopulation 2\tLoci\tHs\tHt";
    // The value loop below must add its cells in this same order: 8 columns without intervals, 14
    // with them.
    for (int m = 0; m < kMeasures; ++m) {
      text += std::string("\t") + kStatistics[m];
      if (intervals) text += std::string("\t") + kStatistics[m] + " 2.5%\t" + kStatistics[m] + " 97.5%";
    }
    text += '\n';
    for (std::size_t i = 0; i < pairCount; ++i) {
      const SetResult& set = *sets[i];
      text += data_.GetPopName(set.pops[0] + 1) + "\t" + data_.GetPopName(set.pops[1] + 1) + "\t" +
              std::to_string(set.loci.UsedLoci());
      // These are the means over the loci counted just before, those where both populations are
      // typed.
      qvl::AppendTabValue(text, set.meanHs);
      qvl::AppendTabValue(text, set.meanHt);
      for (int m = 0; m < kMeasures; ++m) {
        qvl::AppendTabValue(text, Pick(set.overLoci, m));
        if (intervals) {
          qvl::AppendTabValue(text, Pick(set.intervals, m).low);
          qvl::AppendTabValue(text, Pick(set.intervals, m).high);
        }
      }
      text += '\n';
    }
    WriteText("Differentiation_pairs.xls", text);
    // Without a report object the text tables are the whole output.
    if (!obj_.Report) return;
    const long pairs = static_cast<long>(pairCount);
    for (int m = 0; m < kMeasures; ++m) {
      obj_.Report->AddPairs("differentiation", kStatistics[m], std::string("Differentiation/") + kMatrixFiles[m], pops_,
                            qvl::report::kNA, [&](int a, int b) { return value(m, a, b); });
      // AddPairs appended one row per pair, in the pair order.
      std::deque<qvl::report::Row>& rows = obj_.Report->rows();
      for (long i = 0; i < pairs; ++i) {
        // Counts back from the end, since rows of other results may come before: with 50 rows and
        // 6 pairs, i = 0 is row 44 and i = 5 is row 49. This must run before the next measure
        // appends its own rows.
        qvl::report::Row& row = rows[rows.size() - static_cast<std::size_t>(pairs - i)];
        row.n = sets[static_cast<std::size_t>(i)]->loci.UsedLoci();
        if (!intervals) continue;
        row.ciLow = Pick(sets[static_cast<std::size_t>(i)]->intervals, m).low;
        row.ciHigh = Pick(sets[static_cast<std::size_t>(i)]->intervals, m).high;
      }
    }
  }

  void WriteGlobal(const SetResult& set, bool intervals) {
    std::string text = "Locus\tPopulations";
    for (const char* s : kStatistics) text += std::string("\t") + s;
    text += "\tHs\tHt\n";
    for (int l = 0; l < loci_; ++l) {
      const Measures at = set.loci.AtLocus(l);
      // A locus typed in fewer than two populations still gets its line, with undefined measures.
      text += data_.GetLociName(l + 1) + "\t" + std::to_string(LocusPopulations(l));
      for (int m = 0; m < kMeasures; ++m) qvl::AppendTabValue(text, Pick(at, m));
      qvl::AppendTabValue(text, set.loci.Hs(l));
      qvl::AppendTabValue(text, set.loci.Ht(l));
      text += '\n';
      if (obj_.Report)
        for (int m = 0; m < kMeasures; ++m)
          obj_.Report->Add("differentiation", kStatistics[m], qvl::report::kAll, qvl::report::kNone, l, Pick(at, m));
    }
    // The full population count is right here, because a locus enters these means only when all
    // populations are typed at it.
    text += "over loci\t" + std::to_string(pops_);
    for (int m = 0; m < kMeasures; ++m) qvl::AppendTabValue(text, Pick(set.overLoci, m));
    qvl::AppendTabValue(text, set.meanHs);
    qvl::AppendTabValue(text, set.meanHt);
    text += "\nloci over all populations\t" + std::to_string(set.loci.UsedLoci()) + "\n";
    if (intervals) {
      // One line per bound, with cells for the three measures only; Hs and Ht have no intervals.
      for (int bound = 0; bound < 2; ++bound) {
        text += bound == 0 ? "95% interval low\t" : "95% interval high\t";
        text += std::to_string(pops_);
        for (int m = 0; m < kMeasures; ++m)
          qvl::AppendTabValue(text, bound == 0 ? Pick(set.intervals, m).low : Pick(set.intervals, m).high);
        text += '\n';
      }
      text += "bootstrap replicates over loci\t" + std::to_string(obj_.Settings.DiffReplicates) + "\n";
    }
    WriteText("Differentiation_global.xls", text);
    if (!obj_.Report) return;
    for (int m = 0; m < kMeasures; ++m) {
      // The row is completed through this reference before the next pass adds another one.
      qvl::report::Row& row =
          obj_.Report->Add("differentiation", kStatistics[m], qvl::report::kAll, qvl::report::kNone, qvl::report::kAll,
                           Pick(set.overLoci, m), qvl::report::kNA, set.loci.UsedLoci());
      if (!intervals) continue;
      row.ciLow = Pick(set.intervals, m).low;
      row.ciHigh = Pick(set.intervals, m).high;
    }
  }

  // Counts from row 1, as row 0 of the counter table pools all populations.
  int LocusPopulations(int l) const {
    int typed = 0;
    for (int p = 1; p <= pops_; ++p)
      typed += obj_.PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l)].numCopies > 0 ? 1 : 0;
    return typed;
  }

  AnalyseDataObj& obj_;
  const qvl::Folder& folder_;
  const Datensatz& data_;
  int pops_;
  int loci_;
};

}  // namespace

// Returns 0 when neither analysis is switched on, -4 without a data set, -1 when the sub-folder
// cannot be set up, and otherwise the result of the run.
int AnalyseDataObj::CalcDifferentiation() {
  if (!Settings.DiffPairwise && !Settings.DiffGlobal) return 0;
  if (!DataSet) return -4;
  // The frequency table is built from these counts, so they are made here unless an earlier step
  // left them.
  if (PopCounts.empty()) CountAllels();
  AUSGABE(2903, nullptr);
  // Must stay alive until the run is over, because DiffRun holds a reference to its folder.
  const qvl::SubFolder sub(*this, ResultFolder(), "Differentiation", 2901, 2902);
  if (sub.status() != 0) return -1;
  DiffRun run(*this, sub.folder());
  const int result = run.Run();
  std::string step = "     Calculated differentiation (Jost's D, Gst, G''st):";
  if (Settings.DiffPairwise) step += " pairwise";
  if (Settings.DiffGlobal) step += " global";
  if (Settings.DiffReplicates > 0)
    step += ", 95% intervals from " + std::to_string(Settings.DiffReplicates) + " bootstrap replicates over loci";
  LogStep(step.c_str());
  AUSGABE(2904, nullptr);
  return result;
}
