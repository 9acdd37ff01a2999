/*
 * Splits the variation of gene copies into nested levels and tests each level by permutation. Run
 * first has a LocusKernel turn every locus into a Table and lets SumTables add the defined ones;
 * the result fixes which loci enter the sum in every permutation. Workers then shuffle labels or
 * alleles, call the same Compute on them, and count how often a component is at least as extreme
 * as the observed one. Compute takes its labels as plain arrays, so observed and permuted data
 * follow one path. The hit counts become p-values once all permutations have finished.
 */
#include "amova/amova.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "numeric/streams.h"
#include "numeric/workers.h"

namespace qvl {
namespace amova {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The levels of the nesting, top to bottom.
enum Level { kTotal = 0, kRegion = 1, kPopulation = 2, kIndividual = 3, kCopy = 4, kLevels = 5 };

// The source of the variation among the groups of a level within the
// groups of the level above.
Source SourceOf(int level, bool regions) {
  // The default stands for kCopy. The top level has no level above it and so no source; Compute
  // starts its loop one level below it.
  switch (level) {
    case kRegion: return kAmongRegions;
    case kPopulation: return regions ? kAmongPopulationsWithinRegions : kAmongPopulations;
    case kIndividual: return kAmongIndividuals;
    default: return kWithinIndividuals;
  }
}

// Fisher-Yates shuffle of v[begin, end).
void Shuffle(int* begin, int* end, StreamRandom& random) {
  // The signed index lets an empty range start at -1 and a single element at 0, so neither draws a
  // random number.
  for (std::ptrdiff_t i = end - begin - 1; i > 0; --i)
    std::swap(begin[i], begin[random.Below(static_cast<std::uint32_t>(i + 1))]);
}

}  // namespace

// One undefined component is enough to rule out the whole table; SumTables then leaves the locus
// out of the total.
bool Table::Defined() const {
  for (Source s : Sources())
    if (!std::isfinite(sigma[s])) return false;
  return true;
}

// Adds just the sources that apply, because the unused entries hold NaN and would spoil the sum.
double Table::Total() const {
  double t = 0;
  for (Source s : Sources()) t += sigma[s];
  return t;
}

std::vector<Source> Table::Sources() const {
  if (regions) return {kAmongRegions, kAmongPopulationsWithinRegions, kAmongIndividuals, kWithinIndividuals};
  return {kAmongPopulations, kAmongIndividuals, kWithinIndividuals};
}

// Each ratio puts the components above a level over those plus the ones below it. With a = 1, b =
// 2, c = 3, w = 4, CT is 1/10, SC 2/9, ST 3/10, IS 3/7 and IT 6/10. Without regions a is 0, so ST
// reduces to b / t.
double Table::PhiOf(Phi phi) const {
  const double t = Total();
  const double c = sigma[kAmongIndividuals], w = sigma[kWithinIndividuals];
  const double a = regions ? sigma[kAmongRegions] : 0.0;
  const double b = regions ? sigma[kAmongPopulationsWithinRegions] : sigma[kAmongPopulations];
  switch (phi) {
    case kPhiCT: return regions ? a / t : kNaN;
    case kPhiSC: return regions ? b / (b + c + w) : kNaN;
    case kPhiST: return (a + b) / t;
    case kPhiIS: return c / (c + w);
    default: return (a + b + c) / t;
  }
}

// Keeps a reference to the design, which must outlive the kernel.
LocusKernel::LocusKernel(const Design& design) : design_(design) {}

// Gathers allele tallies per group in one pass over the copies, derives sums of squares from them
// without comparing pairs, and solves the mean-square equations from the bottom level up. The
// tallies live in members that each call overwrites, so one kernel must not serve two threads at
// once.
Table LocusKernel::Compute(const LocusCopies& locus, const int* populationOf, const int* regionOf,
                           const int* alleleOf) {
  const bool regions = design_.regions > 0;
  const int pops = design_.populations;
  const int regs = regions ? design_.regions : 0;
  const int groups = pops + regs + 1;  // populations, regions, the total
  // Groups share one index range: with 3 populations and 2 regions, 0 to 2 are populations, 3 and
  // 4 regions, and 5 is the total.
  const int total = pops + regs;
  const bool identity = design_.distance == Distance::Identity;
  // Identity needs one counter per allele; size distance needs just the sum of the sizes and the
  // sum of their squares.
  const int width = identity ? locus.alleles : 2;
  counts_.assign(static_cast<std::size_t>(groups) * static_cast<std::size_t>(width), 0);
  n_.assign(static_cast<std::size_t>(groups), 0);
  squares_.assign(static_cast<std::size_t>(groups), 0.0);
  popSquares_.assign(static_cast<std::size_t>(groups), 0.0);

  // The copies into their population, region and the total; the sum of
  // squared distances within each individual on the way.
  double ssdIndividuals = 0;
  const int typed = static_cast<int>(locus.individual.size());
  for (int t = 0; t < typed; ++t) {
    const int p = populationOf[locus.individual[static_cast<std::size_t>(t)]];
    // The region is looked up through the population, so permuting regionOf moves whole
    // populations. Without regions the second slot is already the total, and nIn = 2 keeps it from
    // being counted twice.
    const int in[3] = {p, regions ? pops + regionOf[p] : total, total};
    const int nIn = regions ? 3 : 2;
    const int c0 = locus.first[static_cast<std::size_t>(t)];
    const int c1 = locus.first[static_cast<std::size_t>(t) + 1];
    for (int c = c0; c < c1; ++c) {
      const int a = alleleOf[c];
      for (int k = 0; k < nIn; ++k) {
        std::int64_t* cell = &counts_[static_cast<std::size_t>(in[k]) * static_cast<std::size_t>(width)];
        if (identity) {
          cell[a] += 1;
        } else {
          const std::int64_t x = locus.code[static_cast<std::size_t>(a)];
          cell[0] += x;
          cell[1] += x * x;
        }
      }
    }
    const int copies = c1 - c0;
    // Two copies contribute half their squared distance, which is what the group formula below
    // gives for n = 2. A single copy has no distance within its individual and adds nothing.
    if (copies == 2) {
      const int a = alleleOf[c0], b = alleleOf[c0 + 1];
      if (identity) {
        ssdIndividuals += a != b ? 0.5 : 0.0;
      } else {
        const double d =
            static_cast<double>(locus.code[static_cast<std::size_t>(a)] - locus.code[static_cast<std::size_t>(b)]);
        ssdIndividuals += d * d * 0.5 * locus.scale;
      }
    }
    for (int k = 0; k < nIn; ++k) {
      n_[static_cast<std::size_t>(in[k])] += copies;
      squares_[static_cast<std::size_t>(in[k])] += static_cast<double>(copies) * copies;
    }
  }

  // The sum of squared distances within each group of copies.
  auto ssd = [&](int g) {
    const double n = static_cast<double>(n_[static_cast<std::size_t>(g)]);
    if (n <= 0) return 0.0;
    const std::int64_t* cell = &counts_[static_cast<std::size_t>(g) * static_cast<std::size_t>(width)];
    if (identity) {
      // Equals the squared distances over all pairs divided by n. Allele counts 3 and 1 give n = 4
      // and q = 10, so (4 - 10/4) / 2 = 0.75, the same as 3 differing pairs over 4.
      std::int64_t q = 0;
      for (int a = 0; a < width; ++a) q += cell[a] * cell[a];
      return (n - static_cast<double>(q) / n) * 0.5;
    }
    const double s1 = static_cast<double>(cell[0]);
    // Sizes 10 and 12 give 244 - 22 * 22 / 2 = 2, half the squared difference of 2, before
    // scaling.
    return (static_cast<double>(cell[1]) - s1 * s1 / n) * locus.scale;
  };

  // Per level: the groups with copies, the sum of squared distances within
  // its groups, and A[k][m] = sum over the groups h of level k of (the
  // squared copy counts of the level-m groups inside h) / n_h.
  double groupsAt[kLevels] = {1, 0, 0, static_cast<double>(typed), 0};
  double within[kLevels] = {0, 0, 0, ssdIndividuals, 0};
  double a[kLevels][kLevels] = {};
  const double nTotal = static_cast<double>(n_[static_cast<std::size_t>(total)]);
  groupsAt[kCopy] = nTotal;
  within[kTotal] = ssd(total);
  for (int p = 0; p < pops; ++p) {
    const double n = static_cast<double>(n_[static_cast<std::size_t>(p)]);
    // A population without typed copies is skipped: it would divide by zero here and add a degree
    // of freedom it has not earned.
    if (n <= 0) continue;
    groupsAt[kPopulation] += 1;
    within[kPopulation] += ssd(p);
    a[kPopulation][kIndividual] += squares_[static_cast<std::size_t>(p)] / n;
    if (regions) popSquares_[static_cast<std::size_t>(pops + regionOf[p])] += n * n;
    popSquares_[static_cast<std::size_t>(total)] += n * n;
  }
  double regionSquares = 0;
  for (int r = 0; r < regs; ++r) {
    const std::size_t g = static_cast<std::size_t>(pops + r);
    const double n = static_cast<double>(n_[g]);
    if (n <= 0) continue;
    groupsAt[kRegion] += 1;
    within[kRegion] += ssd(pops + r);
    a[kRegion][kIndividual] += squares_[g] / n;
    a[kRegion][kPopulation] += popSquares_[g] / n;
    regionSquares += n * n;
  }
  // A locus without copies returns NaN throughout, before the divisions by nTotal below.
  if (nTotal <= 0) {
    Table empty;
    empty.regions = regions;
    for (int s = 0; s < kSources; ++s) empty.df[s] = empty.ss[s] = empty.sigma[s] = kNaN;
    return empty;
  }
  a[kTotal][kIndividual] = squares_[static_cast<std::size_t>(total)] / nTotal;
  a[kTotal][kPopulation] = popSquares_[static_cast<std::size_t>(total)] / nTotal;
  a[kTotal][kRegion] = regionSquares / nTotal;
  // Both entries follow from the definition of A: for m = k each group gives n_h * n_h / n_h,
  // which adds up to nTotal, and single copies give n_h / n_h = 1 per group.
  for (int k = 0; k < kLevels; ++k) {
    a[k][k] = nTotal;
    a[k][kCopy] = groupsAt[k];
  }

  // The levels present, top to bottom.
  std::vector<int> levels = {kTotal};
  if (regions) levels.push_back(kRegion);
  levels.insert(levels.end(), {kPopulation, kIndividual, kCopy});
  const int count = static_cast<int>(levels.size());

  Table table;
  table.regions = regions;
  for (int s = 0; s < kSources; ++s) table.df[s] = table.ss[s] = table.sigma[s] = kNaN;
  // Mean squares and their coefficients: MS_k = sum over m >= k of coef[k][m] sigma_m.
  double ms[kLevels] = {}, coef[kLevels][kLevels] = {}, df[kLevels] = {};
  // Two populations of two diploids have 1, 2, 4 and 8 groups from total to copies, so df is 1, 2
  // and 4. The population mean square then has coefficients 4, 2 and 1 for populations,
  // individuals and copies.
  for (int i = 1; i < count; ++i) {
    const int k = levels[static_cast<std::size_t>(i)], up = levels[static_cast<std::size_t>(i) - 1];
    df[k] = groupsAt[k] - groupsAt[up];
    const double ss = within[up] - within[k];
    const Source s = SourceOf(k, regions);
    table.df[s] = df[k];
    table.ss[s] = ss;
    ms[k] = df[k] > 0 ? ss / df[k] : kNaN;
    for (int j = i; j < count; ++j) {
      const int m = levels[static_cast<std::size_t>(j)];
      coef[k][m] = df[k] > 0 ? (a[k][m] - a[up][m]) / df[k] : kNaN;
    }
  }
  double sigma[kLevels] = {};
  // Back substitution: the lowest mean square contains just its own component, and each level
  // above subtracts those already solved. A NaN therefore spreads upwards; if every individual has
  // one copy, the lowest level has no degrees of freedom and all components are undefined.
  for (int i = count - 1; i >= 1; --i) {
    const int k = levels[static_cast<std::size_t>(i)];
    double rest = ms[k];
    for (int j = i + 1; j < count; ++j) {
      const int m = levels[static_cast<std::size_t>(j)];
      rest -= coef[k][m] * sigma[m];
    }
    sigma[k] = rest / coef[k][k];
    table.sigma[SourceOf(k, regions)] = sigma[k];
  }
  return table;
}

// The first table decides whether regions apply, so all tables must share one nesting. If none is
// defined the sums are 0, not NaN, and an empty summed list tells the two cases apart.
Table SumTables(const std::vector<Table>& tables, std::vector<int>* summed) {
  Table sum;
  sum.regions = !tables.empty() && tables.front().regions;
  for (int s = 0; s < kSources; ++s) sum.df[s] = sum.ss[s] = sum.sigma[s] = kNaN;
  for (Source s : sum.Sources()) sum.df[s] = sum.ss[s] = sum.sigma[s] = 0;
  if (summed != nullptr) summed->clear();
  for (std::size_t l = 0; l < tables.size(); ++l) {
    if (!tables[l].Defined()) continue;
    for (Source s : sum.Sources()) {
      sum.df[s] += tables[l].df[s];
      sum.ss[s] += tables[l].ss[s];
      sum.sigma[s] += tables[l].sigma[s];
    }
    if (summed != nullptr) summed->push_back(static_cast<int>(l));
  }
  return sum;
}

// Observed tables come first, since the permutations are compared with them and reuse their list
// of summed loci. With no permutations, or a negative number, it returns early with every p-value
// NaN.
Result Run(const Design& design, int permutations, long seed, int threads) {
  Result result;
  const int loci = static_cast<int>(design.loci.size());
  const bool regions = design.regions > 0;
  {
    LocusKernel kernel(design);
    // Without regions the region array may be empty, as Compute does not read it then.
    for (const LocusCopies& locus : design.loci)
      result.loci.push_back(kernel.Compute(locus, design.population.data(), design.region.data(), locus.allele.data()));
  }
  result.total = SumTables(result.loci, &result.summed);
  result.permutations = std::max(0, permutations);
  result.pLocus.assign(static_cast<std::size_t>(loci), std::vector<double>(kSources, kNaN));
  result.pTotal.assign(kSources, kNaN);
  if (result.permutations == 0) return result;

  // The individuals whose population labels are exchanged with each other:
  // those of one region, or all.
  std::vector<std::vector<int>> exchanged(static_cast<std::size_t>(regions ? design.regions : 1));
  for (std::size_t i = 0; i < design.population.size(); ++i)
    exchanged[regions ? static_cast<std::size_t>(design.region[static_cast<std::size_t>(design.population[i])]) : 0]
        .push_back(static_cast<int>(i));

  const std::vector<Source> sources = result.total.Sources();
  // One row of sources per locus plus a last row for the sum over loci.
  const std::size_t cells = static_cast<std::size_t>(loci + 1) * kSources;

  // Each worker owns its kernel, buffers and hit counts, so permutations run without locking.
  struct Scratch {
    explicit Scratch(const Design& d) : kernel(d) {}
    LocusKernel kernel;
    std::vector<int> alleles, populationOf, regionOf, members;
    std::vector<Table> tables;
    std::vector<long> hits;  // per locus (and the sum over loci last) and source; whole numbers, so
                             // the totals do not depend on which worker counted what
  };
  WorkerPool pool(std::max(1, std::min(ThreadCount(threads), result.permutations)));
  std::vector<Scratch> scratch;
  scratch.reserve(static_cast<std::size_t>(pool.threads()));
  for (int w = 0; w < pool.threads(); ++w) {
    scratch.emplace_back(design);
    scratch.back().hits.assign(cells, 0);
  }

  pool.Start(result.permutations, [&](int r, int worker) {
    Scratch& s = scratch[static_cast<std::size_t>(worker)];
    long* out = s.hits.data();
    for (Source source : sources) {
      // The stream number depends on permutation and source, not on the worker: r = 2 with source
      // 3 gives 13. Sources stay below kSources, so no two tests share a stream.
      StreamRandom random(seed, "amova", static_cast<std::uint64_t>(r) * kSources + source);
      // Both labelings restart from the design, so no shuffle carries over from the test before.
      s.populationOf = design.population;
      s.regionOf = design.region;
      if (source == kAmongRegions) Shuffle(s.regionOf.data(), s.regionOf.data() + s.regionOf.size(), random);
      if (source == kAmongPopulations || source == kAmongPopulationsWithinRegions) {
        // Labels are collected from the group, shuffled and handed back to the same individuals,
        // so every population keeps its number of individuals and nobody leaves the region. One
        // relabeling serves all loci.
        for (const std::vector<int>& group : exchanged) {
          s.members.clear();
          for (int i : group) s.members.push_back(design.population[static_cast<std::size_t>(i)]);
          Shuffle(s.members.data(), s.members.data() + s.members.size(), random);
          for (std::size_t k = 0; k < group.size(); ++k)
            s.populationOf[static_cast<std::size_t>(group[k])] = s.members[k];
        }
      }
      s.tables.clear();
      for (int l = 0; l < loci; ++l) {
        const LocusCopies& locus = design.loci[static_cast<std::size_t>(l)];
        const int* alleleOf = locus.allele.data();
        if (source == kWithinIndividuals || source == kAmongIndividuals) {
          s.alleles = locus.allele;
          if (source == kWithinIndividuals) {
            // Alleles move while the copy ranges in locus.first stay put, so each individual keeps
            // its number of copies.
            Shuffle(s.alleles.data(), s.alleles.data() + s.alleles.size(), random);
          } else {
            // The copies of the individuals of one population form one run.
            const std::size_t typed = locus.individual.size();
            std::size_t t = 0;
            while (t < typed) {
              const int p = design.population[static_cast<std::size_t>(locus.individual[t])];
              std::size_t end = t + 1;
              while (end < typed && design.population[static_cast<std::size_t>(locus.individual[end])] == p) ++end;
              // When the run reaches the last typed individual, end equals typed and first[end] is
              // the extra closing entry.
              Shuffle(s.alleles.data() + locus.first[t], s.alleles.data() + locus.first[end], random);
              t = end;
            }
          }
          alleleOf = s.alleles.data();
        }
        s.tables.push_back(s.kernel.Compute(locus, s.populationOf.data(), s.regionOf.data(), alleleOf));
      }
      double sum = 0;
      // Uses the loci of the observed total, so both sums cover the same set. An undefined
      // permuted component makes the sum NaN, and the comparison then counts no hit.
      for (int l : result.summed) sum += s.tables[static_cast<std::size_t>(l)].sigma[source];
      auto hit = [source](double permuted, double observed) {
        // Breaking up individuals tends to raise the within component, so small values are extreme
        // there; for the other sources large ones are. Ties count as hits.
        return source == kWithinIndividuals ? permuted <= observed : permuted >= observed;
      };
      for (int l = 0; l < loci; ++l) {
        const double observed = result.loci[static_cast<std::size_t>(l)].sigma[source];
        const double permuted = s.tables[static_cast<std::size_t>(l)].sigma[source];
        if (std::isfinite(observed) && std::isfinite(permuted) && hit(permuted, observed))
          ++out[static_cast<std::size_t>(l) * kSources + source];
      }
      if (!result.summed.empty() && hit(sum, result.total.sigma[source]))
        ++out[static_cast<std::size_t>(loci) * kSources + source];
    }
  });
  // The hit counts are added up after this call, when no worker changes them any more.
  pool.Finish();

  const double denominator = result.permutations + 1.0;
  for (Source source : sources) {
    for (int l = 0; l <= loci; ++l) {
      long count = 0;
      for (const Scratch& s : scratch) count += s.hits[static_cast<std::size_t>(l) * kSources + source];
      // The observed arrangement counts as one of the permutations, so p cannot be 0: 4 hits in
      // 999 permutations give 5 / 1000 = 0.005.
      const double p = (count + 1.0) / denominator;
      if (l < loci) {
        // A locus without an observed component collected no hits, and its p-value stays NaN
        // instead of becoming the smallest possible one.
        if (std::isfinite(result.loci[static_cast<std::size_t>(l)].sigma[source]))
          result.pLocus[static_cast<std::size_t>(l)][source] = p;
      } else if (!result.summed.empty()) {
        result.pTotal[source] = p;
      }
    }
  }
  return result;
}

}  // namespace amova
}  // namespace qvl
