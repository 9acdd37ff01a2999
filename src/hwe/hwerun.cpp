// The Hardy-Weinberg analysis of a run: every population x locus cell
// tested on the worker threads (each chain on a random stream of its own),
// Fisher's combinations with their q-values, Fis with the bootstrap
// interval of its mean over loci, the null-allele estimates; the tables of
// the sub-folder Hardy-Weinberg and the rows of the results collector.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "hwe/hwkernel.h"
#include "hwe/hwtables.h"
#include "numeric/locusboot.h"
#include "numeric/multitest.h"
#include "numeric/streams.h"
#include "numeric/workers.h"
#include "output/analysisfolders.h"
#include "output/ausgabe.h"
#include "stats/statshelpers.h"

namespace {

constexpr int kFisReplicates = 1000;

}  // namespace

int AnalyseDataObj::CalcHardyWeinberg() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts(*this)) {
    ReportUnfinished("The Hardy-Weinberg tests", "the allele counts could not be made");
    return -4;
  }
  if (ReturnToResultFolder(true) != 0) return 1;
  AUSGABE(122, nullptr);
  const qvl::SubFolder sub = qvl::HardyWeinbergFolder(*this);
  if (sub.status() != 0) return 1;

  const Datensatz& data = *DataSet;
  qvl::hwe::Analysis a;
  a.pops = data.GetPopAnzahl();
  a.loci = data.GetLociAnzahl();
  for (int p = 1; p <= a.pops; ++p) a.popNames.push_back(data.GetPopName(p));
  for (int l = 1; l <= a.loci; ++l) a.locusNames.push_back(data.GetLociName(l));
  a.chain.batches = std::max(1, Settings.HweBatches);
  a.chain.iterations = std::max(1, Settings.HweIterations);
  a.chain.dememorization = std::max(0, Settings.HweDememorization);
  const int cells = a.pops * a.loci;
  a.cells.resize(static_cast<std::size_t>(cells));
  const long seed = SeedUsed;
  {
    qvl::WorkerPool pool(qvl::ThreadCount(Settings.Threads));
    pool.Start(cells, [&](int c, int) {
      const int l = c / a.pops + 1, p = c % a.pops + 1;
      const LociObj& locus = data.Locus(l);
      const ChromosomeArray& sizes = locus.popData[static_cast<std::size_t>(p - 1)];
      const ChromosomeArray& info = locus.popInfo[static_cast<std::size_t>(p - 1)];
      qvl::hwe::CellView view{sizes.entries.data(), info.entries.data(), sizes.used / 2};
      a.cells[static_cast<std::size_t>(c)] =
          qvl::hwe::TestCell(view, a.chain, qvl::StreamRandom(seed, "hwe", static_cast<std::uint64_t>(c)));
    });
    pool.Finish();
  }
  // He and Ho as the descriptive tables give them.
  a.he.resize(static_cast<std::size_t>(cells));
  a.ho.resize(static_cast<std::size_t>(cells));
  for (int l = 1; l <= a.loci; ++l)
    for (int p = 1; p <= a.pops; ++p) {
      const AllelCount& c = PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l - 1)];
      a.he[a.Index(p - 1, l - 1)] = qvl::report::Statistic(c.CalcHet());
      a.ho[a.Index(p - 1, l - 1)] = qvl::report::Statistic(c.CalcHetobs());
    }
  a.Combine(qvl::LocusBootstrap(a.loci, kFisReplicates, qvl::StreamRandom(seed, "hwe fis")));
  a.WriteTables(*this, sub.folder());
  if (Report) a.AddRows(*Report);
  LogStep("Hardy-Weinberg tests, Fis and null alleles");
  AUSGABE(123, nullptr);
  return 0;
}
