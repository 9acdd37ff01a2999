// The R entry of the engine: one command-line run inside the R process.
#include <Rcpp.h>

#include <csignal>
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
