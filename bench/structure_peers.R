# Times the peers of the population-structure analyses on a data file of the
# program's own format (two header lines, two columns per locus): adegenet's
# PCA (tab with NA.method = "mean", dudi.pca without scaling) on every
# locus, and ade4's AMOVA with randtest on the first `loci` loci.
#
# Usage: Rscript bench/structure_peers.R FILE [loci (5)] [permutations (999)]
args <- commandArgs(TRUE)
file <- args[1]
nloci <- if (length(args) > 1) as.integer(args[2]) else 5L
nperm <- if (length(args) > 2) as.integer(args[3]) else 999L
suppressMessages({ library(ade4); library(adegenet) })
lines <- readLines(file)
names <- strsplit(lines[2], "\t", fixed = TRUE)[[1]]
rows <- strsplit(lines[-(1:2)], "\t", fixed = TRUE)
k <- (length(names) - 3) %/% 2
cells <- t(vapply(rows, function(r) { length(r) <- 3 + 2 * k; r }, character(3 + 2 * k)))
pop <- cells[, 1]
a <- cells[, 3 + 2 * (1:k) - 1, drop = FALSE]
b <- cells[, 3 + 2 * (1:k), drop = FALSE]
typed <- !is.na(a) & a != "" & !is.na(b) & b != ""
geno <- matrix(ifelse(typed, paste(a, b, sep = "/"), NA), nrow(cells))
colnames(geno) <- names[3 + 2 * (1:k) - 1]

t0 <- proc.time()[["elapsed"]]
g <- df2genind(as.data.frame(geno, stringsAsFactors = FALSE), sep = "/", pop = pop, NA.char = NA, ploidy = 2)
x <- tab(g, freq = TRUE, NA.method = "mean")
p <- dudi.pca(x, center = TRUE, scale = FALSE, scannf = FALSE, nf = 10)
pcaTime <- proc.time()[["elapsed"]] - t0
cat(sprintf("adegenet PCA: %d individuals x %d alleles, %.2f s (first eigenvalue %.6f)\n", nrow(x), ncol(x),
            pcaTime, p$eig[1]))

t0 <- proc.time()[["elapsed"]]
for (l in seq_len(min(nloci, k))) {
  keep <- typed[, l]
  al <- sort(unique(as.numeric(c(a[keep, l], b[keep, l]))))
  ids <- which(keep)
  copies <- c(as.numeric(a[keep, l]), as.numeric(b[keep, l]))
  owner <- c(ids, ids)
  samples <- as.data.frame.matrix(table(factor(copies, levels = al), factor(owner, levels = ids)))
  structures <- data.frame(pop = factor(pop[ids], levels = unique(pop[ids])))
  am <- amova(samples, as.dist(1 - diag(length(al))), structures)
  if (nperm > 0) r <- randtest(am, nrepet = nperm)
}
amovaTime <- proc.time()[["elapsed"]] - t0
cat(sprintf("ade4 AMOVA: %d of %d loci with %d permutations, %.2f s (%.2f s per locus)\n", min(nloci, k), k, nperm,
            amovaTime, amovaTime / min(nloci, k)))
