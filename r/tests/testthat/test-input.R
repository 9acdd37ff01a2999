# Data in: the summary, the names kept, and clear errors for bad input.

test_that("a genind keeps population names with blanks, unsorted individuals and their names", {
  skip_if_not_installed("adegenet")
  df <- data.frame(L1 = c("120/124", "122/122", "120/120", NA, "124/126"),
                   L2 = c("088/090", "090/090", NA, "088/088", "090/092"))
  pop <- factor(c("North shore", "South bay", "North shore", "South bay", "North shore"),
                levels = c("North shore", "South bay"))
  g <- adegenet::df2genind(df, sep = "/", ind.names = c("a1", "b1", "a2", "b2", "a3"), pop = pop)
  x <- quiet(qvl_from_genind(g))
  expect_identical(x$populations, c("North shore", "South bay"))
  expect_identical(unname(x$individuals), c(3L, 2L))
  expect_identical(x$individual_names, c("a1", "a2", "a3", "b1", "b2"))
  expect_identical(x$loci, c("L1", "L2"))
  expect_equal(x$missing, 2 / 10)
  expect_output(print(x), "2 populations, 5 individuals, 2 loci, 20.0% of the genotypes missing")
  expect_output(print(summary(x)), "North shore")
  t <- quiet(qvl_run(x, fst = NULL, distances = NULL))
  ho <- t[t$statistic == "Ho" & t$population == "North shore" & t$locus == "L1", ]
  expect_equal(ho$value, 2 / 3)  # a1 and a3 of three typed
})

test_that("a haploid individual of a genind is read as one marked haploid", {
  skip_if_not_installed("adegenet")
  g <- adegenet::df2genind(data.frame(L1 = c("120/124", "122", "124/124")), sep = "/", ploidy = c(2, 1, 2),
                           pop = factor(c("A", "A", "A")), ind.names = c("d1", "h1", "d2"))
  expect_message(x <- qvl_from_genind(g), "own layout, which has no individual names")
  expect_match(x$text, "\nA\th\t1\t122\t\nA\td", fixed = TRUE)
  expect_identical(unname(x$individuals), 3L)
  t <- quiet(qvl_run(x, fst = NULL, distances = NULL))
  ho <- t[t$statistic == "Ho" & t$population == "A", ]
  # One heterozygote of three typed individuals; the haploid one has one chromosome.
  expect_equal(ho$value, 1 / 3)
  expect_identical(ho$n, 5L)
})

test_that("bad genind objects and files give clear errors", {
  skip_if_not_installed("adegenet")
  letters_df <- data.frame(L1 = c("A/B", "A/A"))
  g <- adegenet::df2genind(letters_df, sep = "/", pop = factor(c("p", "p")))
  expect_error(qvl_from_genind(g), "allele names must be whole numbers.*\"A\"")
  tri <- adegenet::df2genind(data.frame(L1 = c("120/122/124", "120/120/120")), sep = "/", ploidy = 3)
  expect_error(qvl_from_genind(tri), "ploidy 3 is not supported")
  expect_error(qvl_from_genind(data.frame()), "must be a genind")
  expect_error(qvl_read(tempfile()), "no file")
  bad <- tempfile(fileext = ".dat")
  writeLines(c("3\t\t\tA", "x"), bad)
  on.exit(unlink(bad))
  expect_error(quiet(qvl_read(bad)), class = "qvl_error")
})

test_that("a bad setting is an R error with the program's message", {
  x <- quiet(qvl_read(qvl_test_data()))
  e <- tryCatch(qvl_run(x, fst = "xyz"), error = function(e) e)
  expect_s3_class(e, "qvl_error")
  expect_match(conditionMessage(e), "Valid words: global")
  expect_error(qvl_run(x, threads = 1.5), "whole number")
  expect_error(qvl_run(x, badoption = TRUE), "Setting is incorrect", class = "qvl_error")
})

test_that("progress and messages go through message() and no text reaches stdout", {
  x <- quiet(qvl_read(qvl_test_data()))
  expect_message(qvl_run(x, permutations = 10, seed = 1), "Run completed")
  out <- capture.output(r <- quiet(qvl_run(x, permutations = 10, seed = 1)))
  expect_identical(out, character())
})

test_that("qvl_hwe and qvl_ld run the options when the program has them", {
  x <- quiet(qvl_read(qvl_test_data()))
  for (f in list(qvl_hwe, qvl_ld)) {
    t <- tryCatch(quiet(f(x)), qvl_error = function(e) NULL)
    if (is.null(t)) skip("this build of the program has no -hwe or -ld")
    expect_gt(nrow(t), 0)
    expect_false(any(t$analysis %in% c("descriptive", "Gst")))
  }
})
