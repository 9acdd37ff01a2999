/*
 * Runs the permutations as a two-buffer pipeline. The calling thread fills one chunk with drawn
 * positions while the pool evaluates the other; the buffers then swap. All random numbers are
 * consumed in drawChunk, so the workers only replay recorded positions and never touch the
 * generator. Each task writes its own hits cell, and these are summed into reached once the pool
 * has finished the chunk.
 */
#include "fstat/pair_unlinked.h"

#include <algorithm>
#include <mutex>

#include "fstat/pair_mix.h"
#include "fstat/wc84_exact.h"
#include "numeric/workers.h"

namespace pair_fast {

void CountPermutations(const PairFastEstimator& estimator, int genotypes, int linked, const CMatrix* observed,
                       int permutations, int threads, qvl::RandomGenerator& random,
                       const std::function<void(int)>& progress, std::vector<std::array<std::int64_t, 3>>& reached,
                       std::size_t chunkPositions) {
  struct Pair {
    int a;
    int b;
    int reassignments;  // per permutation
    int draws;          // positions recorded per reassignment
    double observed[3];
  };
  std::vector<Pair> pairs;
  const int pops = estimator.pops();
  // Three populations give (0,1), (0,2), (1,2); reached is indexed in this order.
  for (int a = 0; a + 1 < pops; ++a)
    for (int b = a + 1; b < pops; ++b) {
      int typed = 0;
      for (int l = 0; l < estimator.loci(); ++l) typed += estimator.BothTyped(l, a, b) ? 1 : 0;
      const int d = estimator.SlotCount(a) + estimator.SlotCount(b);
      // Unlinked example: 10 and 8 slots moved as genotypes give 18 / 2 = 9 draws per
      // reassignment, so 5 typed loci record 45 positions per permutation.
      pairs.push_back(Pair{a,
                           b,
                           linked ? 1 : typed,
                           ReassignmentDraws(genotypes, d),
                           {observed[0].Cell(a, b), observed[1].Cell(a, b), observed[2].Cell(a, b)}});
    }
  // Sized before the early returns, so the caller gets zero counts even when nothing is drawn.
  reached.assign(pairs.size(), {0, 0, 0});
  // The exact components of each pair's observed samples, worked out the
  // first time a near tie needs them.
  struct ObservedExact {
    std::once_flag once;
    qvl::fst::ExactSums sums;
  };
  // Constructed at full size and never resized, because a once_flag can be neither copied nor
  // moved.
  std::vector<ObservedExact> observedExact(pairs.size());
  if (pairs.empty()) {
    // Nothing to draw; the permutations are still reported.
    for (int r = 0; r < permutations; ++r) progress(r);
    return;
  }
  if (permutations <= 0) return;

  // Chunks of pair-permutations in the order of the draws, each at most
  // `budget` positions (or one pair-permutation) and `maxTasks` tasks.
  const std::size_t budget = chunkPositions;
  // Bounds the chunk where the budget cannot: an unlinked pair without a commonly typed locus
  // needs 0 positions.
  const std::size_t maxTasks = 1 << 16;
  struct Task {
    std::size_t pair;
    std::size_t offset;  // of its positions in the chunk
  };
  struct Chunk {
    std::vector<Task> tasks;
    std::vector<int> picks;
    std::vector<std::array<char, 3>> hits;  // [task]: the values reach the observed ones
  };
  Chunk chunks[2];
  const int workers = threads > 0 ? threads : 1;
  struct Scratch {
    PairSelection selA;
    PairSelection selB;
    PairPool pool;
    MixedScratch mixed;
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(workers));
  for (Scratch& s : scratch) {
    s.selA.Resize(estimator.MaxSlots());
    s.selB.Resize(estimator.MaxSlots());
    estimator.PrepareScratch(s.mixed);
  }
  qvl::WorkerPool team(workers);

  // Draws the next chunk from (permutation r, pair p) on; returns false when
  // every permutation is drawn.
  int r = 0;
  // r and p persist between calls, so a chunk may end in the middle of a permutation and the next
  // one resumes at the same pair.
  std::size_t p = 0;
  auto drawChunk = [&](Chunk& into) {
    into.tasks.clear();
    into.picks.clear();
    while (r < permutations) {
      const Pair& q = pairs[p];
      const std::size_t need = static_cast<std::size_t>(q.reassignments) * static_cast<std::size_t>(q.draws);
      // The test for an empty chunk lets a pair-permutation larger than the budget through alone;
      // otherwise the loop would never advance.
      if (!into.tasks.empty() && (into.picks.size() + need > budget || into.tasks.size() >= maxTasks)) break;
      if (p == 0) progress(r);
      const std::size_t offset = into.picks.size();
      into.tasks.push_back(Task{p, offset});
      into.picks.resize(offset + need);
      const int d = estimator.SlotCount(q.a) + estimator.SlotCount(q.b);
      // The pointer is taken after the resize, which may have moved the buffer.
      for (int k = 0; k < q.reassignments; ++k)
        DrawReassignment(genotypes, d, random,
                         into.picks.data() + offset + static_cast<std::size_t>(k) * static_cast<std::size_t>(q.draws));
      if (++p == pairs.size()) {
        p = 0;
        ++r;
      }
    }
    into.hits.assign(into.tasks.size(), {0, 0, 0});
    return !into.tasks.empty();
  };

  bool more = drawChunk(chunks[0]);
  for (int buffer = 0; more; buffer ^= 1) {
    Chunk& ready = chunks[buffer];
    team.Start(static_cast<int>(ready.tasks.size()), [&](int index, int worker) {
      const Task& task = ready.tasks[static_cast<std::size_t>(index)];
      const Pair& q = pairs[task.pair];
      Scratch& own = scratch[static_cast<std::size_t>(worker)];
      const int n1 = estimator.SlotCount(q.a);
      const int n2 = estimator.SlotCount(q.b);
      const int* picks = ready.picks.data() + task.offset;
      // Each call consumes the next q.draws positions, so unlinked loci take their reassignments
      // in the order they were drawn.
      auto place = [&]() {
        PlaceReassignment(genotypes, n1, n1 + n2, q.a, q.b, picks, own.selA, own.selB, own.pool);
        picks += q.draws;
      };
      if (linked) place();
      const qvl::fst::PairResult v = estimator.Mixed(q.a, q.b, own.selA, own.selB, n1, n2, own.mixed, [&]() {
        if (linked) return false;
        place();
        return true;
      });
      const double permuted[3] = {v.fst, v.fit, v.fis};
      // A near tie is decided on the exact components: the same
      // reassignments replayed, against the observed samples'.
      auto exact = [&](qvl::fst::ExactSums& permutedSums, qvl::fst::ExactSums& observedSums) {
        // The first evaluation has moved picks forward, and exact may run for more than one
        // statistic, so each replay rewinds to the task's start.
        picks = ready.picks.data() + task.offset;
        if (linked) place();
        permutedSums = estimator.MixedExact(q.a, q.b, own.selA, own.selB, n1, n2, own.mixed, [&]() {
          if (linked) return false;
          place();
          return true;
        });
        // Workers may hold tasks of the same pair at once; one computes the identity selection's
        // sums and the others wait for them.
        std::call_once(observedExact[task.pair].once, [&]() {
          PairSelection selA, selB;
          selA.Resize(n1);
          selB.Resize(n2);
          for (int k = 0; k < n1; ++k)
            selA.slot[static_cast<std::size_t>(k)] = k, selA.pop[static_cast<std::size_t>(k)] = q.a;
          for (int k = 0; k < n2; ++k)
            selB.slot[static_cast<std::size_t>(k)] = k, selB.pop[static_cast<std::size_t>(k)] = q.b;
          observedExact[task.pair].sums =
              estimator.MixedExact(q.a, q.b, selA, selB, n1, n2, own.mixed, []() { return false; });
        });
        observedSums = observedExact[task.pair].sums;
      };
      for (std::size_t m = 0; m < 3; ++m)
        ready.hits[static_cast<std::size_t>(index)][m] =
            qvl::fst::Reaches(permuted[m], q.observed[m], estimator.undefined(), static_cast<int>(m), exact) ? 1 : 0;
    });
    // Touches only the idle buffer. When it returns false, the chunk still running is finished and
    // counted before the loop ends.
    more = drawChunk(chunks[buffer ^ 1]);
    // Must precede the summing, and also the end of this iteration, since the tasks refer to its
    // locals.
    team.Finish();
    for (std::size_t t = 0; t < ready.tasks.size(); ++t)
      for (std::size_t m = 0; m < 3; ++m) reached[ready.tasks[t].pair][m] += ready.hits[t][m];
  }
}

}  // namespace pair_fast
