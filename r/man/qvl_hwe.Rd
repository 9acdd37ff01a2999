\name{qvl_hwe}
\alias{qvl_hwe}
\alias{qvl_ld}
\title{Hardy-Weinberg and linkage disequilibrium tests}
\description{
Run the program with \code{-hwe} or \code{-ld} and return the rows of the
tidy table that these analyses add, for a program that has these options
(otherwise an error of class \code{qvl_error} names the unknown option).
}
\usage{
qvl_hwe(x, ...)
qvl_ld(x, ...)
}
\arguments{
  \item{x}{a \code{qvl_data}, a \code{genind} or a file name.}
  \item{...}{further options, as for \code{\link{qvl_run}}
    (e.g. \code{seed = 1} is passed as \code{-seed 1}).}
}
\value{A data frame with the columns of \code{\link{qvl_run}}'s result.}
\examples{
x <- suppressMessages(qvl_read(system.file("extdata", "nancycats.dat", package = "quorvel")))
h <- tryCatch(suppressMessages(qvl_hwe(x, seed = 1)), qvl_error = function(e) conditionMessage(e))
if (is.data.frame(h)) head(h) else cat(h, "\n")
}
