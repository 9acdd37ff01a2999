# Pairwise Fst in R, in one sitting: the quorvel package's qvl_pairwise_fst
# with 1000 permutations against adegenet's nearest function, on adegenet's
# nancycats. adegenet (2.1) has no pairwise Fst of its own any more (its
# fstat and pairwise.fst went to hierfstat); its nearest is Reynolds'
# coancestry distance of every pair, -ln(1 - theta), from dist.genpop
# (method 3) after genind2genpop, with no test. Prints the median time of
# each over the repetitions and their ratio; asserts nothing.
#   Rscript bench/r_pairwise_fst.R [REPETITIONS] [THREADS]
args <- commandArgs(trailingOnly = TRUE)
reps <- if (length(args) >= 1) as.integer(args[1]) else 5L
threads <- if (length(args) >= 2) as.integer(args[2]) else 0L
suppressPackageStartupMessages({
  library(quorvel)
  library(adegenet)
})
data(nancycats)
cats <- suppressMessages(qvl_from_genind(nancycats))
# The median elapsed time of `reps` calls of f.
seconds <- function(f) stats::median(replicate(reps, system.time(f())[["elapsed"]]))
qvl <- seconds(function() suppressMessages(qvl_pairwise_fst(cats, permutations = 1000, seed = 1, threads = threads)))
qvl_genind <- seconds(function() {
  suppressMessages(qvl_pairwise_fst(nancycats, permutations = 1000, seed = 1, threads = threads))
})
qvl_none <- seconds(function() suppressMessages(qvl_pairwise_fst(cats, permutations = 0, threads = threads)))
peer <- seconds(function() adegenet::dist.genpop(adegenet::genind2genpop(nancycats, quiet = TRUE), method = 3))
cat(sprintf("nancycats, %d populations, %d individuals, %d loci; median of %d; threads %s\n",
            nPop(nancycats), nInd(nancycats), nLoc(nancycats), reps, if (threads > 0) threads else "all"))
cat(sprintf("qvl_pairwise_fst, 1000 permutations (qvl_data):       %7.3f s\n", qvl))
cat(sprintf("qvl_pairwise_fst, 1000 permutations (genind, converted): %5.3f s\n", qvl_genind))
cat(sprintf("qvl_pairwise_fst, no permutations (the run's fixed part): %.3f s\n", qvl_none))
cat(sprintf("adegenet dist.genpop(genind2genpop(), method = 3), no test: %.3f s\n", peer))
cat(sprintf("ratio qvl_pairwise_fst / adegenet: %.2f (from the genind: %.2f)\n", qvl / peer, qvl_genind / peer))
