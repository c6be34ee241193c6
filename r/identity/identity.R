# SPDX-License-Identifier: GPL-3.0-or-later
# The installed package against the program: the batch's columns bit for bit and the report's text
# byte for byte, on a seeded sample of 2,000 inputs (ordinary cases of every size, the far tails and
# every kind of refusal and failure) and on the reference table's inputs.
#   Rscript identity.R <gapscore program> <library holding gapscore> <batch_reference.csv>
arguments <- commandArgs(trailingOnly = TRUE)
program <- arguments[1]
library(gapscore, lib.loc = arguments[2])
columns <- c("mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x", "score_y")
results <- c("z_x", "z_y", "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
             "lower_95", "upper_95")
shortest <- function(x) .Call(gapscore:::gapscore_shortest_texts, as.numeric(x))
failures <- 0L
fail <- function(...) {
  failures <<- failures + 1L
  if (failures <= 20L) message(...)
}

seeded_sample <- function(rows = 2000L) {
  set.seed(20261217)
  text <- function(x, places) formatC(x, format = "f", digits = places)
  mean_x <- runif(rows, -50, 150); mean_y <- runif(rows, -50, 150)
  sd_x <- runif(rows, 0.5, 30); sd_y <- runif(rows, 0.5, 30)
  r <- ifelse(runif(rows) < 0.8, runif(rows, -0.99, 0.99), sample(c(0.9999, -0.9999, 0), rows, TRUE))
  # Samples of millions are few: the report's t test takes n/2 steps for each.
  n <- sample(c(3, 4, 5, 10, 30, 100, 1000, 1e4, 1e5, 250), rows, replace = TRUE)
  n[seq_len(rows) %% 400L == 9L] <- 1e7
  spread <- sample(c(0.5, 2, 5, 30), rows, replace = TRUE)
  frame <- data.frame(mean_x = text(mean_x, 2), sd_x = text(sd_x, 2), mean_y = text(mean_y, 0),
                      sd_y = text(sd_y, 2), r = text(r, 4), n = formatC(n, format = "d"),
                      score_x = text(mean_x + rnorm(rows) * spread * sd_x, 1),
                      score_y = text(mean_y + rnorm(rows) * spread * sd_y, 3))
  kind <- seq_len(rows) %% 40L
  frame$sd_x[kind == 1L] <- "0"
  frame$r[kind == 2L] <- "1"
  frame$n[kind == 3L] <- "2"
  frame$score_x[kind == 4L] <- NA
  frame$score_y[kind == 5L] <- "8O"
  frame$mean_x[kind == 6L] <- strrep("9", 400)
  frame$n[kind == 7L] <- "3000000000"
  frame
}

reference <- read.csv(arguments[3], comment.char = "#", colClasses = "character")[columns]

check <- function(frame, name, report_rows = seq_len(nrow(frame))) {
  path <- tempfile(fileext = ".csv")
  written <- frame
  written[is.na(written)] <- ""
  write.csv(written, path, row.names = FALSE, quote = TRUE)
  batch <- read.csv(text = system2(program, c("--batch", path), stdout = TRUE),
                    colClasses = "character", na.strings = character(0))
  ours <- do.call(analyse, c(unname(as.list(frame)), threads = 2L))
  if (nrow(batch) != nrow(ours)) fail(name, ": ", nrow(batch), " batch rows")
  for (column in results) {
    got <- ifelse(is.na(ours[[column]]), "", shortest(ours[[column]]))
    differ <- which(got != batch[[column]])
    for (i in head(differ, 3)) fail(name, " row ", i, " ", column, ": ", got[i], " vs ", batch[[column]][i])
  }
  differ <- which(ours$error != batch$error)
  for (i in head(differ, 3)) fail(name, " row ", i, " error: ", ours$error[i], " vs ", batch$error[i])

  kinds <- integer(0)
  for (i in report_rows) {
    texts <- unlist(frame[i, ], use.names = FALSE)
    printed <- suppressWarnings(system2(program, c("--report", shQuote(ifelse(is.na(texts), "", texts))),
                                        stdout = TRUE, stderr = FALSE))
    status <- attr(printed, "status"); if (is.null(status)) status <- 0L
    # A "Too many steps" warning goes to standard error and the report goes on, as with --report.
    outcome <- tryCatch(
      withCallingHandlers(list(status = 0L, text = do.call(report, as.list(texts))),
                          gapscore_report_warning = function(w) invokeRestart("muffleWarning")),
      gapscore_field_refused = function(e) list(status = 2L),
      gapscore_analysis_error = function(e) list(status = 1L))
    kinds <- union(kinds, outcome$status)
    if (outcome$status != status) {
      fail(name, " row ", i, ": report status ", outcome$status, " vs ", status)
    } else if (status == 0L && !identical(outcome$text, paste0(paste(printed, collapse = "\n"), "\n"))) {
      fail(name, " row ", i, ": report text differs")
    }
  }
  kinds
}

kinds <- check(seeded_sample(), "seeded sample")
if (!setequal(kinds, c(0L, 1L, 2L))) fail("the seeded sample lacks a kind of outcome")
# The report of the rows with n up to 10^7: its t test takes n/2 steps, a minute at 2147483647.
check(reference, "reference table", which(as.numeric(reference$n) <= 1e7))
if (failures > 0L) {
  message(failures, " differences")
  quit(status = 1)
}
cat("identical to --batch and --report on", 2000 + nrow(reference), "inputs\n")
