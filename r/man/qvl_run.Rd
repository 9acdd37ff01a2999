\name{qvl_run}
\alias{qvl_run}
\title{One run of the Quorvel engine}
\description{
Runs the analyses of the command line on a data set inside the R session and
returns the tidy result table (the rows and columns of \code{results.tsv}) as
a data frame.
}
\usage{
qvl_run(x, fst = c("pairwise", "global"), permutations = NULL, ci = NULL,
        hw = NULL, distances = "POSA", bootstrap = NULL, seed = NULL,
        threads = 0, out = NULL, ...)
}
\arguments{
  \item{x}{a \code{qvl_data} from \code{\link{qvl_read}} or
    \code{\link{qvl_from_genind}}, a \code{genind}, or a file name.}
  \item{fst}{the words of \code{-fst} (\code{"pairwise"}, \code{"global"},
    \code{"beta"}, \code{"locus"}, \code{"heterogeneity"}, ...); \code{NULL}
    for no F-statistics.}
  \item{permutations}{the permutations of the F-statistics tests
    (\code{-fst n=N}); \code{NULL} for the program's default (10000).}
  \item{ci}{bootstrap replicates of the confidence intervals
    (\code{-fst ci=N}), for a program that has that word; \code{NULL} for none.}
  \item{hw}{\code{TRUE} to assume Hardy-Weinberg equilibrium (\code{HW=YES}),
    \code{FALSE} for \code{HW=NO}, \code{NULL} for the default.}
  \item{distances}{the measures of the population distances
    (\code{-dist population}), e.g. \code{"POSA"} or \code{c("POSA", "DSG")};
    \code{NULL} for none.}
  \item{bootstrap}{bootstrap replicates over loci of the distances
    (\code{-dist n=N}); \code{NULL} for none.}
  \item{seed}{a fixed seed (\code{-seed}); \code{NULL} seeds from the clock.}
  \item{threads}{threads (\code{-threads}); 0 for every available core. The
    results do not depend on it.}
  \item{out}{a folder: the run writes its whole numbered result folder there,
    as the command line's \code{-o} does. \code{NULL}: the run works in a
    temporary folder that is removed afterwards.}
  \item{...}{further command-line options: an unnamed character vector is
    passed as words (\code{"-rare", "5"}); a named argument becomes an option,
    \code{quiet = TRUE} as \code{-quiet}, \code{rare = 5} as \code{-rare 5},
    \code{format = "all"} as \code{-format all}; \code{FALSE} leaves it out.}
}
\value{
A data frame with the columns of \code{results.tsv}: \code{analysis},
\code{statistic}, \code{population}, \code{population2}, \code{locus} and
\code{locus2} as factors (the populations and loci in data order, then
\code{"all"}), \code{value}, \code{p_value}, \code{ci_low}, \code{ci_high},
\code{p_se}, \code{q_value} as numbers and \code{n} as integers; \code{NA}
where a column does not apply. With \code{out}, the attribute \code{folder}
holds the path of the result folder.
}
\details{
The program's console text goes through \code{message()}
(\code{suppressMessages} silences it); a setting or a file the program
rejects gives an error of class \code{qvl_error} with the program's message.
An interrupt (Ctrl-C) stops the run at its next checkpoint and becomes R's
interrupt. The same seed gives the same numbers as the command line, bit for bit.
}
\examples{
x <- suppressMessages(qvl_read(system.file("extdata", "nancycats.dat", package = "quorvel")))
r <- suppressMessages(qvl_run(x, permutations = 100, seed = 1, threads = 2))
head(r[r$analysis == "pairwise F" & r$statistic == "Fst", ])
table(r$analysis)
}
