# The same settings and seed give the command line's results.tsv bit for bit.

test_that("qvl_run writes the command line's results.tsv, whatever the thread count", {
  data <- qvl_test_data()
  binary <- qvl_test_binary()
  cli <- tempfile("cli")
  dir.create(cli)
  on.exit(unlink(cli, recursive = TRUE), add = TRUE)
  status <- system2(binary, c("-i", data, "-fst", "pairwise", "global", "n=300", "-dist", "population", "POSA",
                              "n=20", "-seed", "11", "-o", cli), stdout = FALSE, stderr = FALSE)
  expect_equal(status, 1L)
  cli_tsv <- file.path(list.dirs(cli, recursive = FALSE), "results.tsv")
  x <- quiet(qvl_read(data))
  for (threads in c(1, 3)) {
    out <- tempfile("r")
    r <- quiet(qvl_run(x, permutations = 300, bootstrap = 20, seed = 11, threads = threads, out = out))
    r_tsv <- file.path(attr(r, "folder"), "results.tsv")
    expect_identical(unname(tools::md5sum(r_tsv)), unname(tools::md5sum(cli_tsv)))
    reference <- utils::read.delim(cli_tsv, colClasses = "character", quote = "", na.strings = "NA")
    expect_identical(r$value, as.numeric(reference$value))
    expect_identical(r$p_value, as.numeric(reference$p_value))
    expect_identical(as.character(r$population), reference$population)
    unlink(out, recursive = TRUE)
  }
})

test_that("without out= a run leaves nothing on disk and keeps the working folder", {
  x <- quiet(qvl_read(qvl_test_data()))
  before <- list.files(tempdir(), all.files = TRUE, no.. = TRUE)
  wd <- getwd()
  r <- quiet(qvl_run(x, permutations = 10, seed = 1))
  expect_identical(getwd(), wd)
  expect_identical(list.files(tempdir(), all.files = TRUE, no.. = TRUE), before)
  expect_null(attr(r, "folder"))
  expect_true(is.factor(r$population) && is.factor(r$analysis) && is.numeric(r$value))
  expect_identical(levels(r$population)[seq_along(x$populations)], x$populations)
})

test_that("the genind and the program's file give the same pairwise Fst and p-values", {
  skip_if_not_installed("adegenet")
  data("nancycats", package = "adegenet", envir = environment())
  a <- quiet(qvl_pairwise_fst(qvl_read(qvl_test_data()), permutations = 200, seed = 3))
  b <- quiet(qvl_pairwise_fst(nancycats, permutations = 200, seed = 3))
  expect_identical(a$fst, b$fst)
  expect_identical(a$p, b$p)
  expect_identical(dimnames(b$fst), list(levels(nancycats@pop), levels(nancycats@pop)))
  expect_true(isSymmetric(b$fst))
})
