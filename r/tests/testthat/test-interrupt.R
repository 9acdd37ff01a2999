# SIGINT to an R process in a long run: the run stops within about a
# second as R's interrupt, with no worker thread left, and R goes on.

test_that("an interrupt stops a long permutation test and leaves no thread", {
  skip_on_os(c("windows", "mac"))
  if (!dir.exists("/proc/self/task")) skip("no /proc to count threads")
  data <- qvl_test_data()
  work <- tempfile("int")
  dir.create(work)
  on.exit(unlink(work, recursive = TRUE), add = TRUE)
  script <- file.path(work, "run.R")
  log <- file.path(work, "log")
  writeLines(c(
    "library(quorvel)",
    sprintf("x <- suppressMessages(qvl_read(%s))", deparse(data)),
    "before <- length(list.files('/proc/self/task'))",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(file.path(work, "pid"))),
    "r <- tryCatch(suppressMessages(qvl_run(x, fst = 'pairwise', permutations = 1e8, distances = NULL, threads = 3)),",
    "              interrupt = function(e) 'interrupted')",
    sprintf("log <- %s", deparse(log)),
    "cat(if (identical(r, 'interrupted')) 'interrupted' else 'finished', file = log)",
    "cat(' threads', before, length(list.files('/proc/self/task')), file = log, append = TRUE)",
    "y <- suppressMessages(qvl_pairwise_fst(x, permutations = 10, seed = 1))",
    "cat(' then', nrow(y$fst), file = log, append = TRUE)"), script)
  env <- paste0("R_LIBS=", paste(.libPaths(), collapse = ":"))
  system2(file.path(R.home("bin"), "Rscript"), script, env = env, wait = FALSE, stdout = FALSE, stderr = FALSE)
  pid_file <- file.path(work, "pid")
  for (i in 1:200) if (file.exists(pid_file) && length(readLines(pid_file)) == 1) break else Sys.sleep(0.05)
  pid <- as.integer(readLines(pid_file))
  Sys.sleep(1.5)  # inside the permutation test
  sent <- Sys.time()
  tools::pskill(pid, tools::SIGINT)
  for (i in 1:400) if (file.exists(log) && length(readLines(log, warn = FALSE))) break else Sys.sleep(0.01)
  stopped <- as.numeric(difftime(Sys.time(), sent, units = "secs"))
  for (i in 1:600) if (grepl("then", paste(readLines(log, warn = FALSE), collapse = ""))) break else Sys.sleep(0.05)
  words <- strsplit(paste(readLines(log, warn = FALSE), collapse = ""), " ")[[1]]
  expect_identical(words[1], "interrupted")
  expect_lt(stopped, 1.5)
  expect_identical(words[3], words[4])  # threads before and after the run
  expect_identical(words[6], "17")
})
