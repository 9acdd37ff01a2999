\name{qvl_read}
\alias{qvl_read}
\alias{qvl_from_genind}
\alias{print.qvl_data}
\alias{summary.qvl_data}
\alias{print.summary.qvl_data}
\title{Genotype data for the Quorvel engine}
\description{
\code{qvl_read} reads a genotype file in every format the program's \code{-i}
reads (its own tab-separated format, Genepop, Structure), with the same checks
and warnings. \code{qvl_from_genind} converts an \pkg{adegenet} \code{genind}.
Both return a small \code{qvl_data} object with \code{print} and
\code{summary} methods.
}
\usage{
qvl_read(path, format = NULL, ...)
qvl_from_genind(x, name = NULL)
\method{print}{qvl_data}(x, ...)
\method{summary}{qvl_data}(object, ...)
}
\arguments{
  \item{path}{the genotype file.}
  \item{format}{\code{NULL} to detect the format from the content, or one of
    \code{"qvl"}, \code{"genepop"}, \code{"structure"} (the words of \code{-informat}).}
  \item{...}{for \code{qvl_read} with \code{format = "structure"}: the layout
    words of \code{-informat structure} as named values (\code{rows = 1},
    \code{label = 1}, \code{pop = 2}, \code{loci = 9}, \code{markers = 1},
    \code{missing = -9}, \code{poplabel = 1}); ignored by the methods.}
  \item{x}{a \code{genind} (codominant markers, ploidy 2, or 1 for individuals
    the program marks haploid "h"), or for \code{print} a \code{qvl_data}.}
  \item{name}{the name of the data set (its file name in result folders);
    by default the name of the argument.}
  \item{object}{a \code{qvl_data}.}
}
\details{
The data are read by the engine itself; its console text (steps, warnings)
is shown with \code{message()}, and a file it rejects gives an error of class
\code{qvl_error} with the program's message.

A \code{genind} is written as a Genepop file in memory, with the population
names in its title line (so that names with blanks are kept) and the
individuals' names before the comma; the individuals are taken population by
population, in the order of the population levels. A genind with haploid
individuals or alleles above 999, which Genepop cannot hold, is passed in the
program's own layout instead (with a message): the population names are kept,
the individuals' names are not. Allele names must be positive whole numbers
(allele sizes or codes); other names, and ploidy other than 1 or 2, are errors.
}
\value{
A \code{qvl_data} object: a list with the populations, the individuals per
population, the loci, the individuals' names, and the share of genotypes
(individual by locus) with a missing allele. \code{summary} returns the counts
and a table of the individuals per population.
}
\examples{
x <- suppressMessages(qvl_read(system.file("extdata", "nancycats.dat", package = "quorvel")))
x
summary(x)
if (requireNamespace("adegenet", quietly = TRUE)) {
  data(nancycats, package = "adegenet")
  cats <- suppressMessages(qvl_from_genind(nancycats))
  print(cats)
  head(cats$individual_names)
}
}
