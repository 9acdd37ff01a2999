# The results in the shapes R users know: pairwise matrices, dist objects,
# ape trees, and the rows of one analysis.

# A symmetric matrix of the populations from the rows' pairs.
.qvl_pair_matrix <- function(rows, column, populations, diagonal = NA_real_) {
  m <- matrix(NA_real_, length(populations), length(populations), dimnames = list(populations, populations))
  diag(m) <- diagonal
  a <- match(as.character(rows$population), populations)
  b <- match(as.character(rows$population2), populations)
  m[cbind(a, b)] <- rows[[column]]
  m[cbind(b, a)] <- rows[[column]]
  m
}

#' @export
qvl_pairwise_fst <- function(x, permutations = NULL, ci = NULL, seed = NULL, ...) {
  x <- .qvl_as_data(x)
  t <- qvl_run(x, fst = "pairwise", permutations = permutations, ci = ci, distances = NULL, seed = seed, ...)
  rows <- t[t$analysis == "pairwise F" & t$statistic == "Fst" & t$locus == "all", ]
  pops <- x$populations
  list(fst = .qvl_pair_matrix(rows, "value", pops), p = .qvl_pair_matrix(rows, "p_value", pops),
       ci_low = .qvl_pair_matrix(rows, "ci_low", pops), ci_high = .qvl_pair_matrix(rows, "ci_high", pops))
}

.qvl_measures <- c("POSA", "FSS", "ADA", "KSC", "DMS", "ASD", "CAS", "DAN", "DSG")

# The matrices of a population matrix file: a count line, one row per
# population (label, values), an empty line after each matrix.
.qvl_read_matrices <- function(path, populations) {
  lines <- readLines(path)
  lines <- lines[nzchar(trimws(lines))]
  n <- length(populations)
  starts <- seq(1, length(lines), by = n + 1)
  lapply(starts, function(s) {
    rows <- strsplit(trimws(lines[(s + 1):(s + n)]), " +")
    m <- do.call(rbind, lapply(rows, function(r) as.numeric(utils::tail(r, n))))
    dimnames(m) <- list(populations, populations)
    stats::as.dist(m)
  })
}

#' @export
qvl_distance <- function(x, measure = "POSA", bootstrap = NULL, ...) {
  x <- .qvl_as_data(x)
  measure <- match.arg(measure, .qvl_measures)
  reader <- function(folder, data) {
    t <- .qvl_read_tidy(folder, data)
    rows <- t[t$analysis == "population distance" & t$statistic == measure & t$locus == "all", ]
    d <- stats::as.dist(.qvl_pair_matrix(rows, "value", data$populations, 0))
    if (!is.null(bootstrap) && bootstrap > 1)
      attr(d, "replicates") <- .qvl_read_matrices(file.path(folder, "Distance_data", paste0(measure, "_Pop.txt")),
                                                  data$populations)
    attr(d, "method") <- measure
    d
  }
  .qvl_run_folder(x, distances = measure, bootstrap = bootstrap, extra = .qvl_extra_words(...), reader = reader)
}

#' @export
qvl_tree <- function(x, measure = "POSA", bootstrap = NULL, ...) {
  x <- .qvl_as_data(x)
  measure <- match.arg(measure, c(.qvl_measures, "Fst"))
  reader <- function(folder, data) {
    file <- if (measure == "Fst") "tree_fst.nwk" else paste0("tree_dist_", measure, ".nwk")
    path <- file.path(folder, file)
    if (!file.exists(path)) stop(sprintf("the run wrote no %s", file))
    ape::read.tree(path)
  }
  if (measure == "Fst") {
    .qvl_run_folder(x, fst = "pairwise", permutations = 0, extra = .qvl_extra_words(...), reader = reader)
  } else {
    .qvl_run_folder(x, distances = measure, bootstrap = bootstrap, extra = .qvl_extra_words(...), reader = reader)
  }
}

# The rows of the analyses that an option adds to the always-run ones.
.qvl_option_rows <- function(x, option, ...) {
  t <- .qvl_run_folder(x, extra = c(option, .qvl_extra_words(...)))
  t <- t[!t$analysis %in% c("descriptive", "Gst"), ]
  t$analysis <- droplevels(t$analysis)
  t$statistic <- droplevels(t$statistic)
  rownames(t) <- NULL
  t
}

#' @export
qvl_hwe <- function(x, ...) .qvl_option_rows(x, "-hwe", ...)

#' @export
qvl_ld <- function(x, ...) .qvl_option_rows(x, "-ld", ...)
