# Agreement with adegenet on the same genind.

test_that("Ho and He per population and locus agree with adegenet's summary", {
  skip_if_not_installed("adegenet")
  data("nancycats", package = "adegenet", envir = environment())
  t <- quiet(qvl_run(nancycats, fst = NULL, distances = NULL))
  pops <- adegenet::seppop(nancycats)
  for (p in names(pops)[c(1, 9, 17)]) {
    s <- adegenet::summary(pops[[p]], verbose = FALSE)
    he <- t[t$statistic == "He" & t$population == p, ]
    ho <- t[t$statistic == "Ho" & t$population == p, ]
    # adegenet's Hexp is 1 - sum p^2; the program's He has the n / (n - 1)
    # correction (n the typed chromosomes).
    k <- which(he$n > 1)
    expect_identical(as.character(ho$locus), as.character(he$locus))
    expect_equal(he$value[k] * (he$n[k] - 1) / he$n[k], as.vector(s$Hexp[as.character(he$locus[k])]), tolerance = 1e-12)
    expect_equal(ho$value[k], as.vector(s$Hobs[as.character(ho$locus[k])]), tolerance = 1e-12)
  }
})

test_that("the shared-allele distance POSA is Prevosti's distance of adegenet's dist.genpop", {
  skip_if_not_installed("adegenet")
  data("nancycats", package = "adegenet", envir = environment())
  d <- as.matrix(quiet(qvl_distance(nancycats, "POSA")))
  peer <- as.matrix(adegenet::dist.genpop(adegenet::genind2genpop(nancycats, quiet = TRUE), method = 5))
  # P17 has no genotype at fca45: the program leaves that locus out of P17's
  # pairs, so there the peer runs on the other loci.
  others <- setdiff(rownames(d), "P17")
  expect_equal(d[others, others], peer[others, others], tolerance = 1e-12)
  without <- nancycats[loc = setdiff(adegenet::locNames(nancycats), "fca45")]
  peer8 <- as.matrix(adegenet::dist.genpop(adegenet::genind2genpop(without, quiet = TRUE), method = 5))
  expect_equal(d["P17", others], peer8["P17", others], tolerance = 1e-12)
})
