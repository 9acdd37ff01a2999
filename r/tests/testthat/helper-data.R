# The program's nancycats data file, as the package ships it; the
# command-line program from QVL_BINARY for the comparisons with it.
qvl_test_data <- function() {
  candidates <- c(system.file("extdata", "nancycats.dat", package = "quorvel"), Sys.getenv("QVL_DATA"))
  found <- candidates[nzchar(candidates) & file.exists(candidates)]
  if (!length(found)) testthat::skip("the program's nancycats.dat is not at hand (set QVL_DATA)")
  normalizePath(found[1])
}

qvl_test_binary <- function() {
  binary <- Sys.getenv("QVL_BINARY")
  if (!nzchar(binary) || !file.exists(binary)) testthat::skip("no qvl program to compare with (set QVL_BINARY)")
  normalizePath(binary)
}

quiet <- function(expr) suppressMessages(expr)
