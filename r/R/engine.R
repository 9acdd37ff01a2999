# One run of the engine inside the R process: the console text becomes a
# message, a failed run an error condition with the program's message.

# Lines of the console text that carry words (not only progress marks).
.qvl_console_lines <- function(text) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1]]
  lines <- sub("\r$", "", lines)
  lines[grepl("[[:alnum:]]", lines)]
}

.qvl_call <- function(args) {
  run <- .qvl_engine(as.character(args))
  if (run$signal != 0) {
    stop(structure(class = c("qvl_interrupted", "error", "condition"),
                   list(message = "the run was interrupted", call = NULL)))
  }
  if (run$status < 0) {
    lines <- .qvl_console_lines(run$console)
    text <- paste(utils::tail(lines, 20), collapse = "\n")
    if (!nzchar(text)) text <- "the run failed"
    stop(structure(class = c("qvl_error", "error", "condition"),
                   list(message = text, call = NULL, console = run$console)))
  }
  console <- sub("^\n+", "", sub("\n+$", "", run$console))
  if (nzchar(console)) message(console)
  run
}

# The words of named extra arguments: name = TRUE gives "-name", name =
# FALSE or NULL nothing, name = value "-name" and the value's words;
# unnamed arguments are command-line words as they are.
.qvl_extra_words <- function(...) {
  extra <- list(...)
  if (length(extra) == 0) return(character())
  keys <- names(extra)
  if (is.null(keys)) keys <- rep("", length(extra))
  words <- character()
  for (i in seq_along(extra)) {
    value <- extra[[i]]
    if (!nzchar(keys[i])) {
      words <- c(words, as.character(value))
    } else if (is.null(value) || identical(value, FALSE)) {
      next
    } else if (isTRUE(value)) {
      words <- c(words, paste0("-", keys[i]))
    } else {
      words <- c(words, paste0("-", keys[i]), as.character(value))
    }
  }
  words
}

# A fresh temporary folder (the caller removes it).
.qvl_temp_folder <- function() {
  folder <- tempfile("qvl")
  dir.create(folder)
  normalizePath(folder)
}
