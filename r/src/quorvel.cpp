// The R entry of the engine: one command-line run inside the R process.
#include <Rcpp.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/embed.h"

// [[Rcpp::export(.qvl_engine)]]
Rcpp::List QvlEngine(Rcpp::CharacterVector arguments) {
  std::vector<std::string> words;
  for (R_xlen_t i = 0; i < arguments.size(); ++i) words.push_back(Rcpp::as<std::string>(arguments[i]));
  const qvl::EmbeddedRun run = qvl::RunEmbedded(words);
  if (run.signal != 0) {
    // The engine's guard has given the signal handlers back: the signal
    // reaches R's own handler, and an interrupt becomes R's interrupt.
    std::raise(run.signal);
    Rcpp::checkUserInterrupt();
  }
  const qvl::EmbeddedData& data = run.data;
  return Rcpp::List::create(Rcpp::Named("status") = run.status, Rcpp::Named("signal") = run.signal,
                            Rcpp::Named("console") = run.console, Rcpp::Named("folder") = run.resultFolder,
                            Rcpp::Named("loaded") = data.loaded, Rcpp::Named("populations") = data.populations,
                            Rcpp::Named("individuals") = data.individuals, Rcpp::Named("loci") = data.loci,
                            Rcpp::Named("names") = data.individualNames,
                            Rcpp::Named("genotypes") = static_cast<double>(data.genotypes),
                            Rcpp::Named("missing") = static_cast<double>(data.missing));
}

namespace {

// The genotypes of every individual from a genind's allele counts
// (individuals in rows, alleles in columns): per locus the first and the
// last allele with a count above 0; a haploid individual gets one allele.
// Genepop (ownLayout false): " 120124", three digits each, "000" missing.
// The program's own layout: "\t120\t124", an empty field missing.
template <class Matrix>
Rcpp::CharacterVector Genotypes(const Matrix& counts, const Rcpp::IntegerVector& locus, const Rcpp::IntegerVector& code,
                                const Rcpp::IntegerVector& ploidy, int loci, bool ownLayout) {
  const int n = counts.nrow();
  const int columns = counts.ncol();
  Rcpp::CharacterVector lines(n);
  std::vector<int> first(static_cast<std::size_t>(loci));
  std::vector<int> last(static_cast<std::size_t>(loci));
  std::string line;
  char cell[16];
  for (int i = 0; i < n; ++i) {
    std::fill(first.begin(), first.end(), 0);
    std::fill(last.begin(), last.end(), 0);
    for (int c = 0; c < columns; ++c) {
      const double count = counts(i, c);
      if (!(count > 0)) continue;  // 0 or missing
      const std::size_t l = static_cast<std::size_t>(locus[c] - 1);
      if (first[l] == 0) first[l] = code[c];
      last[l] = code[c];
    }
    line.clear();
    for (std::size_t l = 0; l < first.size(); ++l) {
      const bool haploid = ploidy[i] == 1;
      if (!ownLayout)
        std::snprintf(cell, sizeof cell, haploid ? " %03d" : " %03d%03d", first[l], last[l]);
      else if (first[l] == 0)
        std::snprintf(cell, sizeof cell, "\t\t");
      else if (haploid)
        std::snprintf(cell, sizeof cell, "\t%d\t", first[l]);
      else
        std::snprintf(cell, sizeof cell, "\t%d\t%d", first[l], last[l]);
      line += cell;
    }
    lines[i] = line;
  }
  return lines;
}

}  // namespace

// [[Rcpp::export(.qvl_genotypes)]]
Rcpp::CharacterVector QvlGenotypes(SEXP counts, Rcpp::IntegerVector locus, Rcpp::IntegerVector code,
                                   Rcpp::IntegerVector ploidy, int loci, bool ownLayout) {
  if (TYPEOF(counts) == INTSXP) {
    const Rcpp::IntegerMatrix m(counts);
    // NA_integer_ is the most negative int: "> 0" leaves it out.
    return Genotypes(m, locus, code, ploidy, loci, ownLayout);
  }
  return Genotypes(Rcpp::NumericMatrix(counts), locus, code, ploidy, loci, ownLayout);
}
