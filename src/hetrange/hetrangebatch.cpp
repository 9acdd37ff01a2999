#include "hetrange/hetrangebatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "hetrange/slotindex.h"
#include "hetrange/zerocorrect.h"

namespace {

// The sample row of the unresampled population: row[k] = slot k.
void ResetRow(int* row, int slots) {
  for (int k = 0; k < slots; ++k) row[k] = k;
}

// A row of draws written into the sample row: draw k takes slot k, or the
// two slots 2k and 2k + 1 of individual k; the rest of the row keeps its
// slots.
void FillRow(int* row, const int* drawn, int draws, bool individuals) {
  if (individuals) {
    for (int k = 0; k < draws; ++k) {
      row[2 * k] = 2 * drawn[k];
      row[2 * k + 1] = 2 * drawn[k] + 1;
    }
  } else {
    for (int k = 0; k < draws; ++k) row[k] = drawn[k];
  }
}

// Appends "\t%f" of a statistic to a replica line, "\tn.d." when it is
// undefined (negative).
void PutCell(HetRangeLine& line, qvl::FixedTextCache& cells, double value) {
  char* p = line.Room(qvl::kMaxFixedText + 8);
  *p++ = '\t';
  if (value < 0) {
    std::memcpy(p, "n.d.", 4);
    p += 4;
  } else {
    p = cells.Put(p, value);
  }
  line.Commit(p);
}
// The same for an allele number, which is written even when it is -1.
void PutCell(HetRangeLine& line, qvl::FixedTextCache& cells, int value) {
  char* p = line.Room(qvl::kMaxFixedText + 8);
  *p++ = '\t';
  line.Commit(cells.Put(p, value));
}

// A valid value into minimum, sum and maximum (minSumMax[0 ... 2]), which
// start at the first valid value (`seen` tells whether there was one), so
// that undefined early replicas do not bound them.
void AddFromFirstValid(double* minSumMax, char& seen, double value) {
  if (!seen) {
    minSumMax[0] = minSumMax[1] = minSumMax[2] = value;
    seen = 1;
    return;
  }
  minSumMax[0] = std::min(minSumMax[0], value);
  minSumMax[1] += value;
  minSumMax[2] = std::max(minSumMax[2], value);
}

}  // namespace

HetRangeMode::HetRangeMode(std::uint32_t flags)
    : resample((flags & HF_RESAMPLE) != 0),
      linked((flags & HF_LOCI_LINKED) != 0),
      discard((flags & HF_RANDOM_DISCARD) != 0),
      zeroCorrect((flags & HF_ZERO_CORRECT) != 0),
      individuals((flags & HF_SAMPLE_INDIVIDUALS) != 0) {}

int HetRangeBatchReplicas(int threads, std::size_t perReplica, int loci, int replicas) {
  constexpr std::size_t kBatchDraws = std::size_t{1} << 21;  // 8 MB of indices
  constexpr std::size_t kBatchCells = std::size_t{1} << 18;  // replica and locus
  std::size_t r = 8 * static_cast<std::size_t>(std::max(threads, 1));
  if (perReplica > 0) r = std::min(r, kBatchDraws / perReplica);
  if (loci > 0) r = std::min(r, kBatchCells / static_cast<std::size_t>(loci));
  return static_cast<int>(std::max<std::size_t>(1, std::min(r, static_cast<std::size_t>(std::max(replicas, 1)))));
}

void HetRangeCells::Fit(int count, int nLoci, bool text) {
  loci = nLoci;
  const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(nLoci);
  if (het.size() < size) {
    het.resize(size);
    var.resize(size);
    alleles.resize(size);
  }
  if (text && lines.size() < 3 * static_cast<std::size_t>(count)) lines.resize(3 * static_cast<std::size_t>(count));
}

void HetRangeDrawing::DrawSlots(qvl::RandomGenerator& generator, int n, std::size_t count, int* out) {
  constexpr std::size_t kRun = std::size_t{1} << 30;  // draws per call of the drawer
  while (count > 0) {
    if (drawer_.Begin(generator, n)) {
      while (count > 0) {
        const int m = static_cast<int>(std::min(count, kRun));
        drawer_.DrawIndices(m, out);
        out += m;
        count -= static_cast<std::size_t>(m);
      }
      drawer_.End(generator);
      return;
    }
    // The drawer takes the generator once its table is built (by the first
    // draw after seeding), and counts it holds: until then, or for larger
    // counts, the ordinary draws.
    const std::size_t m = generator.Ready() ? std::min(count, kRun) : 1;
    generator.GenerateRaw(static_cast<int>(m), [&out, n](std::int32_t iy) { *out++ = qvl::SlotIndex::Exact(iy, n); });
    count -= m;
  }
}

void HetRangeDrawing::Draw(qvl::RandomGenerator& generator, const HetRangeWork& work, const HetRangeMode& mode,
                           int first, int count, HetRangeDraws& out) {
  const int slots = work.slots;
  const int n = mode.Draws(slots);
  const int rows = n > 0 ? mode.Rows(work.nLoci) : 0;
  out.first = first;
  out.count = count;
  out.draws = n;
  out.perReplica = static_cast<std::size_t>(rows) * static_cast<std::size_t>(n);
  out.indices.resize(out.perReplica * static_cast<std::size_t>(count));
  out.flips.clear();
  out.flipStart.assign(static_cast<std::size_t>(count) + 1, 0);
  if (!mode.discard) {
    // Nothing else draws between the rows: the batch's rows are one run.
    DrawSlots(generator, n, out.indices.size(), out.indices.data());
    return;
  }
  row_.resize(static_cast<std::size_t>(slots) + 1);
  int* row = row_.data();
  for (int i = 0; i < count; ++i) {
    const int* drawn = out.indices.data() + static_cast<std::size_t>(i) * out.perReplica;
    DrawSlots(generator, n, out.perReplica, out.indices.data() + static_cast<std::size_t>(i) * out.perReplica);
    out.flipStart[static_cast<std::size_t>(i)] = out.flips.size();
    // A draw for each pair whose first allele is haploid-marked, in the
    // order the evaluation meets them.
    ResetRow(row, slots);
    if (rows == 1) FillRow(row, drawn, n, mode.individuals);
    for (int l = 0; l < work.nLoci; ++l) {
      if (rows > 1)
        FillRow(row, drawn + static_cast<std::size_t>(l) * static_cast<std::size_t>(n), n, mode.individuals);
      const std::int32_t* code = work.code.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(slots);
      for (int j = 0; j < slots; j += 2)
        if (code[row[j]] & 1) out.flips.push_back(generator.Next() >= 0.5f ? 1 : 0);
    }
  }
  out.flipStart[static_cast<std::size_t>(count)] = out.flips.size();
}

void EvaluateReplica(const HetRangeWork& work, const HetRangeMode& mode, const HetRangeDraws& draws, int i,
                     HetRangeScratch& scratch, HetRangeCells& cells, bool text) {
  scratch.Fit(work);
  const int loci = work.nLoci;
  const int slots = work.slots;
  const int n = draws.draws;
  const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(loci);
  double* het = cells.het.data() + at;
  double* var = cells.var.data() + at;
  int* alleles = cells.alleles.data() + at;
  HetRangeLine* lines = text ? cells.lines.data() + 3 * static_cast<std::size_t>(i) : nullptr;
  if (lines) {
    char number[16];
    const int length = std::snprintf(number, sizeof number, "%d", draws.first + i + 1);
    for (int f = 0; f < 3; ++f) {
      lines[f].used = 0;
      lines[f].Put(number, static_cast<std::size_t>(length));
    }
  }
  const int* drawn = draws.indices.data() + static_cast<std::size_t>(i) * draws.perReplica;
  const unsigned char* flip = draws.flips.data() + draws.flipStart[static_cast<std::size_t>(i)];
  int* row = scratch.row.data();
  // The statistics of locus l, its cells and its cells in the replica files.
  auto finish = [&](int l) {
    const HetRangeWork::ReplicaStats stats =
        work.TakeCounts(scratch.CountsOf(l), l, work.wideSums[static_cast<std::size_t>(l)] != 0);
    long double h = stats.het;
    if (mode.zeroCorrect) h = qvl::ZeroCorrectHet(h, static_cast<int>(stats.weight));
    const double hd = static_cast<double>(h);
    const double vd = static_cast<double>(stats.var);
    const int a = stats.distinct > 0 ? stats.distinct : -1;
    het[l] = hd;
    var[l] = vd;
    alleles[l] = a;
    if (lines) {
      PutCell(lines[0], scratch.cells, hd);
      PutCell(lines[1], scratch.cells, vd);
      PutCell(lines[2], scratch.cells, a);
    }
  };
  const bool streamed = mode.Streamed();
  if (!streamed) {
    ResetRow(row, slots);
    if (mode.linked && n > 0) FillRow(row, drawn, n, mode.individuals);
  }
  // Each locus is finished after the next one is counted: by then the many
  // small stores of its counting have reached the cache, and the wide loads
  // of the sums need not wait for them. The two loci count into different
  // halves of the scratch counts.
  for (int l = 0; l <= loci; ++l) {
    if (l > 0) finish(l - 1);
    if (l == loci) break;
    const std::int32_t* code = work.code.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(slots);
    int* counts = scratch.CountsOf(l);
    if (streamed) {
      const int* d = drawn + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
      if (mode.individuals) {
        for (int k = 0; k < n; ++k) {
          ++counts[code[2 * d[k]]];
          ++counts[code[2 * d[k] + 1]];
        }
        if (slots % 2 != 0) ++counts[code[slots - 1]];  // the slot no individual covers keeps its place
      } else {
        for (int k = 0; k < n; ++k) ++counts[code[d[k]]];
      }
      continue;
    }
    if (!mode.linked && n > 0)
      FillRow(row, drawn + static_cast<std::size_t>(l) * static_cast<std::size_t>(n), n, mode.individuals);
    // The slots of the sample row, pair by pair.
    for (int j = 0; j < slots; j += 2) {
      std::int32_t c1 = code[row[j]];
      // An odd slot count leaves the last slot without a partner: missing.
      std::int32_t c2 = j + 1 < slots ? code[row[j + 1]] : (c1 & 1);
      if (mode.discard && (c1 & 1)) {
        if (*flip++)
          c2 = c1;
        else
          c1 = c2;
      }
      ++counts[c1];
      ++counts[c2];
    }
  }
  if (lines)
    for (int f = 0; f < 3; ++f) lines[f].Put("\n", 1);
}

void HetRangeTotals::Reset(int nLoci) {
  if (results.lastRow + 1 != std::max(nLoci, 1)) results.Create(std::max(nLoci, 1), kResultColumns);
  results.SetZero();
  varSeen.assign(static_cast<std::size_t>(nLoci), 0);
  alleleSeen.assign(static_cast<std::size_t>(nLoci), 0);
}

void HetRangeTotals::Add(const HetRangeCells& cells, int first, int count, int lociBegin, int lociEnd) {
  const std::size_t loci = static_cast<std::size_t>(cells.loci);
  for (int l = lociBegin; l < lociEnd; ++l) {
    double* res = &results.Cell(l, 0);
    char& vSeen = varSeen[static_cast<std::size_t>(l)];
    char& aSeen = alleleSeen[static_cast<std::size_t>(l)];
    for (int i = 0; i < count; ++i) {
      const int replica = first + i;
      const std::size_t at = static_cast<std::size_t>(i) * loci + static_cast<std::size_t>(l);
      const double hd = cells.het[at];
      const double vd = cells.var[at];
      const int a = cells.alleles[at];
      res[kHetLast] = hd;
      res[kVarLast] = vd;
      if (replica == 0) {
        if (hd >= 0) {
          res[kHetMin] = res[kHetSum] = res[kHetMax] = hd;
          res[kValid] = 1;
        } else {
          res[kHetMin] = 1.0;
          res[kHetSum] = res[kHetMax] = res[kValid] = 0;
        }
      } else if (hd >= 0) {
        res[kHetMin] = std::min(res[kHetMin], hd);
        res[kHetSum] += hd;
        res[kHetMax] = std::max(res[kHetMax], hd);
        res[kValid] += 1;
      }
      if (replica == 0) vSeen = 0;
      if (vd >= 0) {
        AddFromFirstValid(res + kVarMin, vSeen, vd);
      } else if (replica == 0) {
        res[kVarMin] = 100.0;
        res[kVarSum] = res[kVarMax] = 0;
      }
      if (replica == 0) aSeen = 0;
      if (a >= 0) {
        AddFromFirstValid(res + kAlleleMin, aSeen, a);
      } else if (replica == 0) {
        res[kAlleleMin] = res[kAlleleSum] = res[kAlleleMax] = a;
      }
    }
  }
}
