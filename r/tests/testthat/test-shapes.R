# The helpers' shapes: dist objects with replicates, ape trees.

test_that("qvl_distance returns a dist object and the bootstrap replicates", {
  x <- quiet(qvl_read(qvl_test_data()))
  d <- quiet(qvl_distance(x, "POSA", bootstrap = 5))
  expect_s3_class(d, "dist")
  expect_identical(attr(d, "Labels"), x$populations)
  reps <- attr(d, "replicates")
  expect_length(reps, 5)
  expect_true(all(vapply(reps, function(r) inherits(r, "dist") && attr(r, "Size") == 17L, TRUE)))
  # The replicate files hold 5 decimals.
  expect_true(all(vapply(reps, function(r) all(abs(r * 1e5 - round(r * 1e5)) < 1e-6), TRUE)))
  expect_null(attr(quiet(qvl_distance(x, "FSS")), "replicates"))
})

test_that("qvl_tree returns the program's neighbour-joining tree as a phylo", {
  x <- quiet(qvl_read(qvl_test_data()))
  tr <- quiet(qvl_tree(x, "POSA"))
  expect_s3_class(tr, "phylo")
  expect_setequal(tr$tip.label, x$populations)
  expect_s3_class(quiet(qvl_tree(x, "Fst")), "phylo")
})
