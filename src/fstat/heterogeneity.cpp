// Heterogeneity among loci: each replica averages the per-locus F values of
// loci drawn with replacement; the spread of the replica means gives 95 %
// and 99 % confidence intervals (per population pair and over all
// populations), appended to "LocusFHeterogeneity.xls".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/cconfidenz.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_replica.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"

int LociPerReplica(int replicaLoci, int lociCount) {
  int l = replicaLoci;
  if (l <= 0) l += lociCount;
  if (l > lociCount) l = lociCount - 1;
  if (l <= 0) l = lociCount >= 2 ? 2 : 1;
  return l;
}

namespace {

const char kFileName[] = "LocusFHeterogeneity.xls";

// One locus drawn uniformly from 0 ... lociCount-1.
int DrawLocus(int lociCount, qvl::RandomGenerator& random) {
  int locus = static_cast<int>(qvl::Scaled(random, static_cast<float>(lociCount)));
  return locus >= lociCount ? lociCount - 1 : locus;
}

// Writes lower bound, mean and upper bound, each followed by a tab, after
// `lead`; "n.d." for what cannot be given: the bounds with fewer than 40
// replicas, everything when no replica could be built.
struct Interval {
  bool haveBounds = false;
  bool haveMean = false;
  double lower = 0.0, mean = 0.0, upper = 0.0;
};

Interval GetInterval(const CConfidenz& values, bool level99) {
  Interval in;
  const int ok = level99 ? values.GetIntervall99(in.upper, in.lower) : values.GetIntervall95(in.upper, in.lower);
  in.mean = values.Mean();
  in.haveMean = values.expected > 0 && values.given == values.expected;
  in.haveBounds = ok == 0 && in.haveMean;
  return in;
}

void WriteInterval(std::FILE* f, const char* lead, const CConfidenz& values, bool level99) {
  std::fputs(lead, f);
  const Interval in = GetInterval(values, level99);
  if (in.haveBounds)
    std::fprintf(f, "%f\t", in.lower);
  else
    std::fputs("n.d.\t", f);
  if (in.haveMean)
    std::fprintf(f, "%f\t", in.mean);
  else
    std::fputs("n.d.\t", f);
  if (in.haveBounds)
    std::fprintf(f, "%f\t", in.upper);
  else
    std::fputs("n.d.\t", f);
}

// One locus from a table output of the generator: the value DrawLocus
// takes from the same draw.
inline int LocusOf(std::int32_t iy, int lociCount) {
  const int locus = static_cast<int>(qvl::RandomGenerator::ToUnit(iy) * static_cast<float>(lociCount));
  return locus >= lociCount ? lociCount - 1 : locus;
}

// The per-locus values of one or more statistics, and which loci may enter
// a replica: those at which every statistic is defined.
struct LocusSeries {
  int loci = 0;
  int rows = 0;
  std::vector<double> values;  // [row][locus]
  std::vector<char> usable;    // [locus]
  bool anyUsable = false;
  bool allUsable = false;

  // Reads rows x loci values through value(row, locus).
  template <class Value>
  void Read(int nLoci, int nRows, double undefined, Value&& value) {
    loci = nLoci > 0 ? nLoci : 0;
    rows = nRows;
    values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(loci));
    usable.assign(static_cast<std::size_t>(loci), 1);
    for (int r = 0; r < rows; ++r)
      for (int l = 0; l < loci; ++l) {
        const double v = value(r, l);
        values[static_cast<std::size_t>(r) * static_cast<std::size_t>(loci) + static_cast<std::size_t>(l)] = v;
        if (v == undefined) usable[static_cast<std::size_t>(l)] = 0;
      }
    anyUsable = std::find(usable.begin(), usable.end(), 1) != usable.end();
    allUsable = std::find(usable.begin(), usable.end(), 0) == usable.end();
  }
  const double* Row(int r) const {
    return values.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(loci);
  }
};

// The loci of one replica, ascending, each as often as drawn: a replica's
// sums run over the loci in their order, so the same loci drawn in another
// order give the same bits.
class ReplicaDraws {
 public:
  // Draws `perReplica` usable loci from `random`, exactly as many draws as
  // drawing locus by locus and passing over the unusable ones takes;
  // take(locus) receives each usable locus drawn.
  template <class Take>
  static void DrawLoci(const LocusSeries& series, int perReplica, qvl::RandomGenerator& random, Take&& take) {
    const int nLoci = series.loci;
    if (series.allUsable) {
      random.GenerateRaw(perReplica, [&](std::int32_t iy) { take(LocusOf(iy, nLoci)); });
      return;
    }
    for (int got = 0; got < perReplica;) {
      const int l = DrawLocus(nLoci, random);
      if (!series.usable[static_cast<std::size_t>(l)]) continue;
      take(l);
      ++got;
    }
  }

  void Draw(const LocusSeries& series, int perReplica, qvl::RandomGenerator& random) {
    const int nLoci = series.loci;
    times_.assign(static_cast<std::size_t>(nLoci), 0);
    int* times = times_.data();
    DrawLoci(series, perReplica, random, [times](int l) { ++times[l]; });
    // The ascending list: the first four copies of a locus are written
    // whatever its count (the next locus overwrites those not drawn), so
    // that only a locus drawn more often takes a branch of its own.
    loci_.resize(static_cast<std::size_t>(perReplica) + 4);
    int* out = loci_.data();
    for (int l = 0; l < nLoci; ++l) {
      const int t = times[l];
      out[0] = out[1] = out[2] = out[3] = l;
      for (int k = 4; k < t; ++k) out[k] = l;
      out += t;
    }
  }
  const int* loci() const { return loci_.data(); }

 private:
  std::vector<int> times_;
  std::vector<int> loci_;
};

// Draws the replicas of one series and hands each statistic's replica means
// to its CConfidenz in replica order. The sums of a few replicas are taken
// side by side (independent chains of additions), each in its own order.
class ReplicaRunner {
 public:
  static constexpr int kGroup = 4;

  void Run(const LocusSeries& series, int perReplica, int replicas, qvl::RandomGenerator& random, CConfidenz* values) {
    for (int first = 0; first < replicas; first += kGroup) {
      const int n = std::min(kGroup, replicas - first);
      for (int g = 0; g < n; ++g) draws_[g].Draw(series, perReplica, random);
      for (int row = 0; row < series.rows; ++row) {
        const double* v = series.Row(row);
        double sums[kGroup] = {0.0, 0.0, 0.0, 0.0};
        if (n == kGroup) {
          const int* a = draws_[0].loci();
          const int* b = draws_[1].loci();
          const int* c = draws_[2].loci();
          const int* d = draws_[3].loci();
          for (int i = 0; i < perReplica; ++i) {
            sums[0] += v[a[i]];
            sums[1] += v[b[i]];
            sums[2] += v[c[i]];
            sums[3] += v[d[i]];
          }
        } else {
          for (int g = 0; g < n; ++g) {
            const int* a = draws_[g].loci();
            for (int i = 0; i < perReplica; ++i) sums[g] += v[a[i]];
          }
        }
        for (int g = 0; g < n; ++g) values[row].DatenUebergabe(sums[g] / perReplica);
      }
    }
  }

  // Advances `random` past the draws of Run, without evaluating them.
  static void Skip(const LocusSeries& series, int perReplica, int replicas, qvl::RandomGenerator& random) {
    for (int r = 0; r < replicas; ++r) ReplicaDraws::DrawLoci(series, perReplica, random, [](int) {});
  }

 private:
  ReplicaDraws draws_[kGroup];
};

// Intervals as the file holds them, one tidy row per bound: statistic s
// (Fst, Fit, Fis) over loci of the pair (p1, p2), or of all populations
// (kAll, kNone).
void ReportInterval(qvl::report::Results& report, int s, int p1, int p2, const CConfidenz& values) {
  static const char* const kNames[3][2][3] = {
      {{"Fst 95% lower", "Fst 95% mean", "Fst 95% upper"}, {"Fst 99% lower", "Fst 99% mean", "Fst 99% upper"}},
      {{"Fit 95% lower", "Fit 95% mean", "Fit 95% upper"}, {"Fit 99% lower", "Fit 99% mean", "Fit 99% upper"}},
      {{"Fis 95% lower", "Fis 95% mean", "Fis 95% upper"}, {"Fis 99% lower", "Fis 99% mean", "Fis 99% upper"}}};
  for (int level = 0; level < 2; ++level) {
    const Interval in = GetInterval(values, level == 1);
    const char* const* names = kNames[s][level];
    const int all = qvl::report::kAll;
    report.Add("heterogeneity", names[0], p1, p2, all, in.haveBounds ? in.lower : qvl::report::kNA);
    report.Add("heterogeneity", names[1], p1, p2, all, in.haveMean ? in.mean : qvl::report::kNA);
    report.Add("heterogeneity", names[2], p1, p2, all, in.haveBounds ? in.upper : qvl::report::kNA);
  }
}

}  // namespace

int LocusHeterogeneityPairs(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix& perLocus) {
  FileHandle file = obj.OpenResult(folder, kFileName, "ab+");
  if (!file) return -1;
  if (obj.Settings.FstFlags & FF_HETEROGENEITY) {
    std::FILE* f = file.get();
    const double undef = obj.UndefinedValue;
    const int nLoci = obj.LociCount;
    const int perReplica = LociPerReplica(obj.Settings.ReplicaLoci, nLoci);
    std::fputs("Heterogeneity in F-Statistics among loci\n", f);
    std::fputs("calculated by resampling (with replacement) over all loci\n\n", f);
    std::fprintf(f, "Analysis takes %d Loci out of %d Loci total.\n", perReplica, nLoci);
    std::fprintf(f, "QVL made %d replikas.\n\n", obj.Settings.ReplicaCount);
    std::fputs("\t\t\tFst\t\t\t\tFst\n", f);
    std::fprintf(f, "\t\t95%% lower\tmean\t95%% upper\t\t99%% lower\tmean\t99%% upper");

    const int nPops = obj.DataSet ? obj.DataSet->GetPopAnzahl() : 0;
    const int replicas = obj.Settings.ReplicaCount;
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < nPops - 1; ++i)
      for (int k = i + 1; k < nPops; ++k) pairs.emplace_back(i, k);
    const int nPairs = static_cast<int>(pairs.size());
    auto readPair = [&](int column, LocusSeries& series) {
      series.Read(nLoci, 1, undef, [&](int, int l) { return static_cast<const CMatrix&>(perLocus).Cell(l, column); });
    };
    auto writePair = [&](int column, const CConfidenz& values) {
      const int i = pairs[static_cast<std::size_t>(column)].first;
      const int k = pairs[static_cast<std::size_t>(column)].second;
      std::fprintf(f, "\n%s\t%s\t", obj.DataSet->GetPopName(i + 1).c_str(), obj.DataSet->GetPopName(k + 1).c_str());
      WriteInterval(f, "", values, false);
      WriteInterval(f, "\t", values, true);
      if (obj.Report) ReportInterval(*obj.Report, 0, i, k, values);
    };
    // A pair without any defined per-locus value cannot fill a replica and draws nothing.
    const int threads = qvl::ThreadCount(obj.Settings.Threads);
    if (threads <= 1) {
      LocusSeries series;
      ReplicaRunner runner;
      CConfidenz values;
      for (int column = 0; column < nPairs; ++column) {
        values.Init(replicas);
        readPair(column, series);
        if (series.anyUsable) runner.Run(series, perReplica, replicas, obj.Draws().random, &values);
        writePair(column, values);
      }
    } else {
      // This thread walks the generator pair by pair and notes its state at
      // the start of each pair; workers replay the pair's draws from that
      // state on generators of their own while the next chunk is walked.
      // Rows are written in pair order after each chunk.
      const int chunk = 4 * threads;
      struct Slot {
        qvl::RandomGenerator::Raw start{};
        bool draws = false;
        CConfidenz values;
      };
      std::vector<Slot> slots[2];
      for (auto& s : slots) s.resize(static_cast<std::size_t>(chunk));
      struct Scratch {
        LocusSeries series;
        ReplicaRunner runner;
        qvl::RandomGenerator random;
      };
      std::vector<Scratch> scratch(static_cast<std::size_t>(threads));
      LocusSeries walking;
      auto walk = [&](int first, int n, std::vector<Slot>& into) {
        for (int t = 0; t < n; ++t) {
          Slot& slot = into[static_cast<std::size_t>(t)];
          readPair(first + t, walking);
          slot.draws = walking.anyUsable;
          slot.start = obj.Draws().random.GetRaw();
          if (slot.draws) ReplicaRunner::Skip(walking, perReplica, replicas, obj.Draws().random);
        }
      };
      qvl::WorkerPool team(threads);
      int first = 0;
      int n = std::min(chunk, nPairs);
      walk(first, n, slots[0]);
      for (int buffer = 0; n > 0; buffer ^= 1) {
        std::vector<Slot>& ready = slots[buffer];
        const int base = first;
        team.Start(n, [&, base](int task, int worker) {
          Slot& slot = ready[static_cast<std::size_t>(task)];
          slot.values.Init(replicas);
          if (!slot.draws) return;
          Scratch& own = scratch[static_cast<std::size_t>(worker)];
          readPair(base + task, own.series);
          own.random.SetRaw(slot.start);
          own.runner.Run(own.series, perReplica, replicas, own.random, &slot.values);
        });
        const int done = n;
        first += n;
        n = std::min(chunk, nPairs - first);
        if (n > 0) walk(first, n, slots[buffer ^ 1]);
        team.Finish();
        for (int t = 0; t < done; ++t) writePair(base + t, ready[static_cast<std::size_t>(t)].values);
      }
    }
  }
  obj.CloseResult(file);
  return 0;
}

int LocusHeterogeneityGlobal(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix& perLocus) {
  FileHandle file = obj.OpenResult(folder, kFileName, "ab+");
  if (!file) return -1;
  const std::uint32_t flags = obj.Settings.FstFlags;
  if (!(flags & FF_HETEROGENEITY)) {  // only bit 13: the file is opened, nothing written
    obj.CloseResult(file);
    return 0;
  }
  std::FILE* f = file.get();
  const double undef = obj.UndefinedValue;
  const int nLoci = obj.LociCount;
  CConfidenz values[3];  // Fst, Fit, Fis
  for (CConfidenz& v : values) v.Init(obj.Settings.ReplicaCount);
  const int perReplica = LociPerReplica(obj.Settings.ReplicaLoci, nLoci);
  if (flags & FF_NO_PAIRWISE) {
    std::fputs("Heterogeneity in F-Statistics among loci\n", f);
    std::fputs("calculated by resampling (with replacement) over all loci\n\n", f);
    std::fprintf(f, "Analysis takes %d Loci out of %d Loci total.\n", perReplica, nLoci);
    std::fprintf(f, "QVL makes %d replikas.", obj.Settings.ReplicaCount);
  }
  std::fputs("\n", f);

  // A locus enters a replica only with all three values defined (they are
  // defined together except where a denominator vanishes).
  LocusSeries series;
  series.Read(nLoci, 3, undef, [&](int row, int l) { return static_cast<const CMatrix&>(perLocus).Cell(row, l); });
  if (series.anyUsable) {
    ReplicaRunner runner;
    runner.Run(series, perReplica, obj.Settings.ReplicaCount, obj.Draws().random, values);
  }

  std::fputs("\n", f);
  std::fputs("\t\tFst\t\t\t\tFit\t\t\t\tFis\t\t\t\tFst\t\t\t\tFit\t\t\t\tFis\n", f);
  std::fprintf(f,
               "\t95%% lower\tmean\t95%% upper\t\t95%% lower\tmean\t95%% upper\t\t95%% lower\tmean"
               "\t95%% upper\t\t99%% lower\tmean\t99%% upper\t\t99%% lower\tmean\t99%% upper\t\t99%% "
               "lower\tmean\t99%% upper\n");
  std::fputs("Global:\t", f);
  WriteInterval(f, "", values[0], false);
  WriteInterval(f, "\t", values[1], false);
  WriteInterval(f, "\t", values[2], false);
  for (const CConfidenz& v : values) WriteInterval(f, "\t", v, true);
  std::fputs("\n", f);
  if (obj.Report)
    for (int s = 0; s < 3; ++s) ReportInterval(*obj.Report, s, qvl::report::kAll, qvl::report::kNone, values[s]);
  obj.CloseResult(file);
  return 0;
}
