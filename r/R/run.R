# Runs of the engine on a data set: the argument list of the command line,
# the tidy table as a data frame, and the result folder when asked for.

.qvl_as_data <- function(x) {
  if (inherits(x, "qvl_data")) return(x)
  if (inherits(x, "genind")) return(qvl_from_genind(x))
  if (is.character(x) && length(x) == 1) return(qvl_read(x))
  stop("'x' must be a data set from qvl_read() or qvl_from_genind(), a genind, or a file name")
}

.qvl_count_word <- function(word, n, what) {
  if (is.null(n)) return(character())
  if (length(n) != 1 || is.na(n) || n != round(n)) stop(sprintf("'%s' must be one whole number", what))
  paste0(word, format(n, scientific = FALSE))
}

# The command-line words of the settings, with the command line's defaults
# for every setting left NULL.
.qvl_arguments <- function(data_file, x, fst, permutations, ci, hw, distances, bootstrap, seed, threads, out, extra) {
  args <- c("-i", data_file, if (length(x$informat)) c("-informat", x$informat))
  if (length(fst)) {
    hw_word <- if (is.null(hw)) character() else if (isTRUE(hw)) "HW=YES" else "HW=NO"
    args <- c(args, "-fst", fst, .qvl_count_word("n=", permutations, "permutations"),
              .qvl_count_word("ci=", ci, "ci"), hw_word)
  }
  if (length(distances)) args <- c(args, "-dist", "population", distances,
                                   .qvl_count_word("n=", bootstrap, "bootstrap"))
  if (!is.null(seed)) args <- c(args, "-seed", .qvl_count_word("", seed, "seed"))
  if (!is.null(threads) && threads > 0) args <- c(args, "-threads", .qvl_count_word("", threads, "threads"))
  c(args, "-o", out, extra)
}

# Runs the settings on `x` and calls reader(folder) on the result folder
# while it exists. With out = NULL the folder is temporary and removed.
.qvl_run_folder <- function(x, fst = NULL, permutations = NULL, ci = NULL, hw = NULL, distances = NULL,
                            bootstrap = NULL, seed = NULL, threads = 0, out = NULL, extra = character(),
                            reader = .qvl_read_tidy) {
  x <- .qvl_as_data(x)
  work <- .qvl_temp_folder()
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  if (is.null(out)) {
    parent <- work
  } else {
    if (!dir.exists(out)) dir.create(out, recursive = TRUE)
    parent <- normalizePath(out)
  }
  data_file <- .qvl_data_file(x, work)
  before <- list.files(parent, full.names = TRUE)
  args <- .qvl_arguments(data_file, x, fst, permutations, ci, hw, distances, bootstrap, seed, threads, parent, extra)
  run <- .qvl_call(args)
  folder <- run$folder
  if (!nzchar(folder) || !dir.exists(folder)) {
    made <- setdiff(list.files(parent, full.names = TRUE), before)
    folder <- made[dir.exists(made)][1]
  }
  if (is.na(folder) || !dir.exists(folder)) stop("the run made no result folder")
  result <- reader(folder, x)
  if (!is.null(out)) attr(result, "folder") <- folder
  result
}

.qvl_factor <- function(values, known) {
  factor(values, levels = unique(c(known, "all", unique(values[!is.na(values)]))))
}

# results.tsv as a data frame: words as factors, numbers as numbers.
.qvl_read_tidy <- function(folder, x) {
  path <- file.path(folder, "results.tsv")
  if (!file.exists(path)) {
    warning("the run wrote no results.tsv (the report is off)")
    return(data.frame())
  }
  t <- utils::read.delim(path, colClasses = "character", na.strings = "NA", quote = "", comment.char = "",
                         check.names = FALSE, encoding = "UTF-8")
  for (col in c("analysis", "statistic")) t[[col]] <- factor(t[[col]], levels = unique(t[[col]]))
  for (col in c("population", "population2")) t[[col]] <- .qvl_factor(t[[col]], x$populations)
  for (col in c("locus", "locus2")) t[[col]] <- .qvl_factor(t[[col]], x$loci)
  for (col in c("value", "p_value", "ci_low", "ci_high", "p_se", "q_value")) t[[col]] <- as.numeric(t[[col]])
  n <- as.numeric(t$n)
  t$n <- if (all(is.na(n) | (n == round(n) & abs(n) < .Machine$integer.max))) as.integer(n) else n
  t
}

#' @export
qvl_run <- function(x, fst = c("pairwise", "global"), permutations = NULL, ci = NULL, hw = NULL,
                    distances = "POSA", bootstrap = NULL, seed = NULL, threads = 0, out = NULL, ...) {
  .qvl_run_folder(x, fst = fst, permutations = permutations, ci = ci, hw = hw, distances = distances,
                  bootstrap = bootstrap, seed = seed, threads = threads, out = out,
                  extra = .qvl_extra_words(...))
}
