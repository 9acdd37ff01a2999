\name{qvl_pairwise_fst}
\alias{qvl_pairwise_fst}
\title{Pairwise Fst with permutation p-values as matrices}
\description{
Weir and Cockerham's pairwise Fst of every population pair with the p-values
of the permutation test, as symmetric matrices with the populations as
dimnames (the shape of \code{hierfstat::pairwise.WCfst}).
}
\usage{
qvl_pairwise_fst(x, permutations = NULL, ci = NULL, seed = NULL, ...)
}
\arguments{
  \item{x}{a \code{qvl_data}, a \code{genind} or a file name.}
  \item{permutations}{permutations of the test; \code{NULL} for the default (10000).}
  \item{ci}{bootstrap replicates of the intervals (\code{-fst ci=N}), for a
    program that has that word; \code{NULL} for none.}
  \item{seed}{a fixed seed.}
  \item{...}{further options, as for \code{\link{qvl_run}} (e.g. \code{threads = 2}
    as \code{-threads 2}).}
}
\value{
A list of four matrices: \code{fst}, \code{p}, \code{ci_low}, \code{ci_high}
(\code{NA} where the run gives no interval), with \code{NA} on the diagonal.
}
\examples{
x <- suppressMessages(qvl_read(system.file("extdata", "nancycats.dat", package = "quorvel")))
f <- suppressMessages(qvl_pairwise_fst(x, permutations = 100, seed = 1, threads = 2))
round(f$fst[1:4, 1:4], 3)
f$p[1:4, 1:4]
}
