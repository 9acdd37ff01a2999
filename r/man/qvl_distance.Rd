\name{qvl_distance}
\alias{qvl_distance}
\alias{qvl_tree}
\title{Population distances and neighbour-joining trees}
\description{
\code{qvl_distance} returns the distances between populations of one measure
as a \code{dist} object, with the bootstrap replicates over loci when asked
for. \code{qvl_tree} returns the program's neighbour-joining tree of a
measure (or of pairwise Fst) as an \pkg{ape} \code{phylo}.
}
\usage{
qvl_distance(x, measure = "POSA", bootstrap = NULL, ...)
qvl_tree(x, measure = "POSA", bootstrap = NULL, ...)
}
\arguments{
  \item{x}{a \code{qvl_data}, a \code{genind} or a file name.}
  \item{measure}{one of the \code{-dist} measures \code{"POSA"}, \code{"FSS"},
    \code{"ADA"}, \code{"KSC"}, \code{"DMS"}, \code{"ASD"}, \code{"CAS"},
    \code{"DAN"}, \code{"DSG"}; for \code{qvl_tree} also \code{"Fst"}.}
  \item{bootstrap}{bootstrap replicates over loci; \code{NULL} for none.}
  \item{...}{further options, as for \code{\link{qvl_run}}.}
}
\value{
\code{qvl_distance}: a \code{dist} object; with \code{bootstrap} above 1 its
attribute \code{replicates} is the list of the replicates' \code{dist} objects
as the program's matrix file holds them (5 decimals).
\code{qvl_tree}: a \code{phylo} read from the run's Newick file; node labels
hold the support where the program's trees carry it.
}
\examples{
x <- suppressMessages(qvl_read(system.file("extdata", "nancycats.dat", package = "quorvel")))
d <- suppressMessages(qvl_distance(x, "POSA", bootstrap = 10))
round(as.matrix(d)[1:4, 1:4], 3)
length(attr(d, "replicates"))
tree <- suppressMessages(qvl_tree(x, "POSA"))
tree
plot(tree, type = "unrooted")
}
