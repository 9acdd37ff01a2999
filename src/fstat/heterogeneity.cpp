// Heterogeneity among loci: each replica averages the per-locus F values of
// loci drawn with replacement; the spread of the replica means gives 95 %
// and 99 % confidence intervals (per population pair and over all
// populations), appended to "LocusFHeterogeneity.xls".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/cconfidenz.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_replica.h"
#include "numeric/randsci.h"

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

// The loci of one replica: how often each was drawn. A replica's sums run
// over the loci in their order, so the same loci drawn in another order give
// the same bits.
class ReplicaDraws {
 public:
  explicit ReplicaDraws(int nLoci) : times_(static_cast<std::size_t>(nLoci > 0 ? nLoci : 0), 0) {}

  // Draws `perReplica` loci for which usable(locus) holds, from `random`.
  template <class Usable>
  void Draw(int nLoci, int perReplica, qvl::RandomGenerator& random, Usable&& usable) {
    std::fill(times_.begin(), times_.end(), 0);
    for (int got = 0; got < perReplica;) {
      const int l = DrawLocus(nLoci, random);
      if (!usable(l)) continue;
      ++times_[static_cast<std::size_t>(l)];
      ++got;
    }
  }

  // Sum of value(locus) over the drawn loci, each as often as drawn.
  template <class Value>
  double Sum(Value&& value) const {
    double sum = 0.0;
    for (std::size_t l = 0; l < times_.size(); ++l)
      for (int t = 0; t < times_[l]; ++t) sum += value(static_cast<int>(l));
    return sum;
  }

 private:
  std::vector<int> times_;
};

// Intervals as the file holds them, one tidy row per bound: statistic s
// (Fst, Fit, Fis) of the pair (p1, p2), or of all populations (kNone).
void ReportInterval(qvl::report::Results& report, int s, int p1, int p2, const CConfidenz& values) {
  static const char* const kNames[3][2][3] = {
      {{"Fst 95% lower", "Fst 95% mean", "Fst 95% upper"}, {"Fst 99% lower", "Fst 99% mean", "Fst 99% upper"}},
      {{"Fit 95% lower", "Fit 95% mean", "Fit 95% upper"}, {"Fit 99% lower", "Fit 99% mean", "Fit 99% upper"}},
      {{"Fis 95% lower", "Fis 95% mean", "Fis 95% upper"}, {"Fis 99% lower", "Fis 99% mean", "Fis 99% upper"}}};
  for (int level = 0; level < 2; ++level) {
    const Interval in = GetInterval(values, level == 1);
    const char* const* names = kNames[s][level];
    const int none = qvl::report::kNone;
    report.Add("heterogeneity", names[0], p1, p2, none, in.haveBounds ? in.lower : qvl::report::kNA);
    report.Add("heterogeneity", names[1], p1, p2, none, in.haveMean ? in.mean : qvl::report::kNA);
    report.Add("heterogeneity", names[2], p1, p2, none, in.haveBounds ? in.upper : qvl::report::kNA);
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
    CConfidenz values;
    ReplicaDraws draws(nLoci);
    int column = 0;
    for (int i = 0; i < nPops - 1; ++i) {
      for (int k = i + 1; k < nPops; ++k, ++column) {
        values.Init(obj.Settings.ReplicaCount);
        // A pair without any defined per-locus value cannot fill a replica.
        bool anyDefined = false;
        for (int l = 0; l < nLoci && !anyDefined; ++l) anyDefined = perLocus.Cell(l, column) != undef;
        if (anyDefined) {
          auto value = [&](int l) { return perLocus.Cell(l, column); };
          for (int rep = 0; rep < obj.Settings.ReplicaCount; ++rep) {
            draws.Draw(nLoci, perReplica, obj.Draws().random, [&](int l) { return value(l) != undef; });
            values.DatenUebergabe(draws.Sum(value) / perReplica);
          }
        }
        std::fprintf(f, "\n%s\t%s\t", obj.DataSet->GetPopName(i + 1).c_str(), obj.DataSet->GetPopName(k + 1).c_str());
        WriteInterval(f, "", values, false);
        WriteInterval(f, "\t", values, true);
        if (obj.Report) ReportInterval(*obj.Report, 0, i, k, values);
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
  auto usable = [&](int l) {
    return perLocus.Cell(0, l) != undef && perLocus.Cell(1, l) != undef && perLocus.Cell(2, l) != undef;
  };
  bool anyDefined = false;
  for (int l = 0; l < nLoci && !anyDefined; ++l) anyDefined = usable(l);
  if (anyDefined) {
    ReplicaDraws draws(nLoci);
    for (int rep = 0; rep < obj.Settings.ReplicaCount; ++rep) {
      draws.Draw(nLoci, perReplica, obj.Draws().random, usable);
      for (int row = 0; row < 3; ++row)
        values[row].DatenUebergabe(draws.Sum([&](int l) { return perLocus.Cell(row, l); }) / perReplica);
    }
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
    for (int s = 0; s < 3; ++s) ReportInterval(*obj.Report, s, qvl::report::kNone, qvl::report::kNone, values[s]);
  obj.CloseResult(file);
  return 0;
}
