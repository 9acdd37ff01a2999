# Data sets: a genotype file read by the engine, or a genind written as a
# Genepop file that the engine reads back.

.qvl_data <- function(run, file, text, name, informat, extension) {
  structure(list(file = file, text = text, name = name, informat = informat, extension = extension,
                 populations = run$populations,
                 individuals = structure(run$individuals, names = run$populations),
                 loci = run$loci, individual_names = run$names,
                 missing = if (run$genotypes > 0) run$missing / run$genotypes else NA_real_),
            class = "qvl_data")
}

# The path of the data file for a run: the file itself, or the genind's
# text written into `folder`.
.qvl_data_file <- function(x, folder) {
  if (!is.null(x$file)) return(x$file)
  path <- file.path(folder, paste0(x$name, x$extension))
  writeLines(x$text, path, sep = "\n", useBytes = TRUE)
  path
}

# Reads the data with the default settings and no report, as a check.
.qvl_load <- function(file, text, name, informat, extension = "") {
  folder <- .qvl_temp_folder()
  on.exit(unlink(folder, recursive = TRUE), add = TRUE)
  x <- list(file = file, text = text, name = name, extension = extension)
  path <- .qvl_data_file(x, folder)
  run <- .qvl_call(c("-i", path, if (length(informat)) c("-informat", informat), "-report", "off", "-quiet",
                     "-o", folder))
  if (!isTRUE(run$loaded)) stop("the data set could not be read")
  .qvl_data(run, file, text, name, informat, extension)
}

#' @export
qvl_read <- function(path, format = NULL, ...) {
  if (!is.character(path) || length(path) != 1 || is.na(path)) stop("'path' must be one file name")
  if (!file.exists(path)) stop(sprintf("no file '%s'", path))
  informat <- character()
  if (!is.null(format)) {
    format <- match.arg(format, c("qvl", "genepop", "structure"))
    layout <- list(...)
    words <- if (length(layout)) paste0(names(layout), "=", vapply(layout, as.character, "")) else character()
    informat <- c(format, words)
  } else if (length(list(...))) {
    stop("layout words (rows=, label=, ...) need format = \"structure\"")
  }
  .qvl_load(normalizePath(path), NULL, basename(path), informat)
}

#' @export
qvl_from_genind <- function(x, name = NULL) {
  if (!inherits(x, "genind")) stop("'x' must be a genind object (adegenet)")
  if (is.null(name)) name <- make.names(deparse(substitute(x))[1])
  if (!identical(x@type, "codom")) stop("the genind must hold codominant markers (type \"codom\")")
  ploidy <- x@ploidy
  if (any(!ploidy %in% c(1L, 2L))) {
    bad <- sort(unique(ploidy[!ploidy %in% c(1L, 2L)]))
    stop(sprintf("ploidy %s is not supported: individuals must be diploid (2) or haploid (1, marked \"h\")",
                 paste(bad, collapse = ", ")))
  }
  alleles <- x@all.names
  codes <- lapply(alleles, function(a) suppressWarnings(as.numeric(a)))
  for (l in seq_along(alleles)) {
    bad <- alleles[[l]][is.na(codes[[l]]) | codes[[l]] != round(codes[[l]])]
    if (length(bad))
      stop(sprintf("locus %s: allele names must be whole numbers (allele sizes or codes), not \"%s\"",
                   names(alleles)[l], bad[1]))
    out <- alleles[[l]][codes[[l]] < 1]
    if (length(out)) stop(sprintf("locus %s: allele %s is no positive whole number", names(alleles)[l], out[1]))
  }
  # Genepop keeps the individuals' names; it cannot mix haploid and diploid
  # individuals nor hold alleles above 999, which the program's own layout can.
  own_layout <- any(ploidy == 1L) || any(unlist(codes, use.names = FALSE) > 999)
  pop <- x@pop
  if (is.null(pop)) pop <- factor(rep("Pop1", nrow(x@tab)))
  pop <- droplevels(pop)
  pops <- levels(pop)
  if (any(grepl("[\t\r\n]", pops))) stop("population names must not hold tabs or line ends")
  if (any(nchar(pops, type = "bytes") > 99)) stop("population names have at most 99 characters")
  ids <- rownames(x@tab)
  if (is.null(ids)) ids <- character(nrow(x@tab))
  if (!own_layout && any(grepl(",", ids, fixed = TRUE))) stop("individual names must not hold commas (Genepop separates them so)")
  order <- order(as.integer(pop))
  tab <- x@tab
  loc <- x@loc.fac
  if (!identical(colnames(tab), paste(rep(names(alleles), lengths(alleles)), unlist(alleles, use.names = FALSE),
                                      sep = ".")))
    stop("the genind's allele table does not follow its locus and allele names")
  # One pass over the allele counts in C++: no copy of the table.
  genotypes <- .qvl_genotypes(tab, as.integer(loc), as.integer(unlist(codes, use.names = FALSE)),
                              as.integer(ploidy), length(alleles), own_layout)
  if (own_layout) {
    message("haploid individuals or alleles above 999: the genind is passed in the program's own layout, ",
            "which has no individual names")
    loci <- names(alleles)
    rows <- order
    text <- paste(c(paste0("2", strrep("\t", 2 + 2 * length(loci))),
                    paste0("\t\t\t", paste0(loci, "\t", loci, "b", collapse = "\t")),
                    paste0(pops[as.integer(pop)[rows]], "\t", ifelse(ploidy[rows] == 1L, "h", "d"), "\t1",
                           genotypes[rows])), collapse = "\n")
    return(.qvl_load(NULL, text, name, "qvl", extension = ".dat"))
  }
  lines <- c(paste0("Converted from a genind in R", "\tPopulation names:", paste0("\t", pops, collapse = "")),
             names(alleles))
  for (p in seq_along(pops)) {
    rows <- order[as.integer(pop)[order] == p]
    lines <- c(lines, "Pop", paste0(ids[rows], " ,", genotypes[rows]))
  }
  text <- paste(lines, collapse = "\n")
  .qvl_load(NULL, text, name, "genepop", extension = ".gen")
}

#' @export
print.qvl_data <- function(x, ...) {
  cat(sprintf("Quorvel data set %s: %d populations, %d individuals, %d loci, %.1f%% of the genotypes missing\n",
              x$name, length(x$populations), sum(x$individuals), length(x$loci), 100 * x$missing))
  invisible(x)
}

#' @export
summary.qvl_data <- function(object, ...) {
  structure(list(name = object$name, populations = length(object$populations),
                 individuals = sum(object$individuals), loci = length(object$loci), missing = object$missing,
                 per_population = data.frame(population = object$populations,
                                             individuals = unname(object$individuals),
                                             stringsAsFactors = FALSE)),
            class = "summary.qvl_data")
}

#' @export
print.summary.qvl_data <- function(x, ...) {
  cat(sprintf("Data set %s\n  populations: %d\n  individuals: %d\n  loci:        %d\n  missing:     %.2f%% of the genotypes\n",
              x$name, x$populations, x$individuals, x$loci, 100 * x$missing))
  print(x$per_population, row.names = FALSE)
  invisible(x)
}
