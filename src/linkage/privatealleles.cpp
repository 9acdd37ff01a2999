/*
 * Turns the allele tables of one locus into private alleles and rarefied richness. A first pass
 * regroups the copies by allele size across populations; the sample sizes, the smallest sample g,
 * the private alleles and the richness all follow from that map and the copy totals.
 */
#include "linkage/privatealleles.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "numeric/cfactorial.h"

namespace qvl {
namespace linkage {

PrivateLocus PrivateAllelesAt(const std::vector<std::vector<AlleleEntry>>& populations, CFactorial& factorials) {
  const std::size_t pops = populations.size();
  PrivateLocus out;
  out.copies.assign(pops, 0);
  out.count.assign(pops, -1);
  out.list.resize(pops);
  out.richness.assign(pops, std::nan(""));
  // Per allele size: the populations that carry it, and how many copies each has.
  std::map<int, std::vector<long>> carriers;
  for (std::size_t j = 0; j < pops; ++j)
    for (const AlleleEntry& e : populations[j]) {
      if (e.count <= 0) continue;
      std::vector<long>& copies = carriers[e.size];
      // Resizing fills a new entry with zeros and leaves an existing one alone, so an allele
      // listed twice adds up.
      copies.resize(pops, 0);
      copies[j] += e.count;
      out.copies[j] += e.count;
    }
  out.g = 0;
  for (std::size_t j = 0; j < pops; ++j) {
    if (out.copies[j] == 0) continue;
    out.count[j] = 0;
    if (out.g == 0 || out.copies[j] < out.g) out.g = static_cast<int>(out.copies[j]);
  }
  for (const auto& allele : carriers) {
    const std::vector<long>& copies = allele.second;
    const long holders = std::count_if(copies.begin(), copies.end(), [](long c) { return c > 0; });
    if (holders != 1) continue;
    const std::size_t j = static_cast<std::size_t>(
        std::find_if(copies.begin(), copies.end(), [](long c) { return c > 0; }) - copies.begin());
    ++out.count[j];
    // The map is ordered by size, so each list comes out in ascending allele size.
    out.list[j].push_back(AlleleEntry{allele.first, static_cast<std::int32_t>(copies[j])});
  }
  // Counts and lists are complete here; richness keeps its initial NaN.
  if (out.g < 2) return out;
  // Q_ij for every allele and population: the chance that g copies of
  // population j hold no copy of allele i.
  const int g = out.g;
  for (std::size_t j = 0; j < pops; ++j)
    if (out.copies[j] > 0) out.richness[j] = 0;
  for (const auto& allele : carriers) {
    std::vector<double> q(pops, 1.0);
    for (std::size_t j = 0; j < pops; ++j) {
      const int n = static_cast<int>(out.copies[j]);
      // With 4 copies, 1 of them this allele, and g = 2, Q is C(3,2) / C(4,2) = 0.5. Populations
      // without copies keep 1 and leave the products unchanged.
      if (n > 0) q[j] = static_cast<double>(RareAbsent(n, n - static_cast<int>(allele.second[j]), g, factorials));
    }
    for (std::size_t j = 0; j < pops; ++j) {
      if (out.copies[j] == 0) continue;
      double others = 1.0;
      for (std::size_t k = 0; k < pops; ++k)
        if (k != j) others *= q[k];
      // For q[j] = 0.5 and others = 0.8 this allele adds 0.4.
      out.richness[j] += (1.0 - q[j]) * others;
    }
  }
  return out;
}

}  // namespace linkage
}  // namespace qvl
