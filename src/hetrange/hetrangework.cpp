#include "hetrange/hetrangework.h"

#include <algorithm>

void HetRangeWork::Setup(const Datensatz& data) {
  nLoci = data.GetLociAnzahl();
  int maxSlots = 0;
  if (nLoci > 0)
    for (int p = 1; p <= data.GetPopAnzahl(); ++p) maxSlots = std::max(maxSlots, data.GetAnzDatenChromosome(p));
  // A replica holds at most maxSlots + 1 allele copies (an odd slot count
  // can double the last one).
  const int maxCopies = maxSlots + 1;
  correction.assign(2 * static_cast<std::size_t>(maxCopies) + 1, 0.0L);
  for (int w = 0; w <= 2 * maxCopies; ++w) {
    const long double lw = static_cast<long double>(w);
    correction[static_cast<std::size_t>(w)] = lw / (lw - 2.0L);
  }
  code.clear();
}

void HetRangeWork::Prepare(const Datensatz& data, int p) {
  slots = nLoci > 0 ? std::max(0, data.GetAnzDatenChromosome(p)) : 0;
  code.assign(static_cast<std::size_t>(nLoci) * static_cast<std::size_t>(slots), 0);
  sizes.clear();
  offsets.clear();
  offsetSquares.clear();
  sizeStart.assign(static_cast<std::size_t>(nLoci) + 1, 0);
  wideSums.assign(static_cast<std::size_t>(nLoci), 0);
  smallSpan.assign(static_cast<std::size_t>(nLoci), 0);
  std::size_t maxIds = 0;
  std::vector<int> local;
  for (int l = 0; l < nLoci; ++l) {
    sizeStart[static_cast<std::size_t>(l)] = static_cast<int>(sizes.size());
    const LociObj& locus = data.Locus(l + 1);
    local.clear();
    for (int k = 0; k < slots; ++k) {
      const int v = locus.GetDataChromosom(p, k);
      if (v >= 0) local.push_back(v);
    }
    std::sort(local.begin(), local.end());
    local.erase(std::unique(local.begin(), local.end()), local.end());
    std::int32_t* row = code.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(slots);
    for (int k = 0; k < slots; ++k) {
      const int v = locus.GetDataChromosom(p, k);
      const int hap = locus.GetInfoChromosom(p, k) & 1;
      int id = 0;
      if (v >= 0) id = static_cast<int>(std::lower_bound(local.begin(), local.end(), v) - local.begin()) + 1;
      row[k] = id * 2 + hap;
    }
    sizes.insert(sizes.end(), local.begin(), local.end());
    std::uint64_t largest = 0;
    for (int v : local) {
      const std::int64_t x = static_cast<std::int64_t>(v) - local.front();
      offsets.push_back(x);
      offsetSquares.push_back(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(x));
      largest = offsetSquares.back();
    }
    // A replica holds at most slots + 1 copies; their sum of k x^2 stays
    // below (slots + 1) * largest.
    wideSums[static_cast<std::size_t>(l)] =
        largest != 0 && static_cast<std::uint64_t>(slots) + 1 > (std::uint64_t{1} << 62) / largest;
    smallSpan[static_cast<std::size_t>(l)] = largest < (std::uint64_t{1} << 32);
    maxIds = std::max(maxIds, local.size());
  }
  sizeStart[static_cast<std::size_t>(nLoci)] = static_cast<int>(sizes.size());
  // Room for the allele without copies that pairs with an odd last one.
  offsets.push_back(0);
  offsetSquares.push_back(0);
  // Codes 0 ... 2 * maxIds + 1, and two more that stay 0 for the pairing
  // of an odd last allele.
  countStride = 2 * maxIds + 4;
}
