# SPDX-License-Identifier: GPL-3.0-or-later
# The package's costs beside the program's, in one run. The machine may be busy, so each pair of
# figures is measured in alternation, round after round, and the medians are printed:
#   - one analyse() of the worked example against the computation alone on the same eight texts
#     (gapscore_compute_seconds, no R around it), and analyse() refused at its first field
#     against the core's refusal alone: a call's cost beyond the computation; the general way
#     (threads given, the R-level recycling and frame) beside them;
#   - report() of the worked example;
#   - rows a second of analyse() on a data frame of patients against `gapscore --batch` on the
#     same rows (a CSV file of them; the program's start, reading and writing included).
#   Rscript r/bench/bench.R <gapscore program> [library holding gapscore] [rows] [rounds]
arguments <- commandArgs(trailingOnly = TRUE)
program <- arguments[1]
if (length(arguments) > 1) library(gapscore, lib.loc = arguments[2]) else library(gapscore)
rows <- if (length(arguments) > 2) as.integer(arguments[3]) else 100000L
rounds <- if (length(arguments) > 3) as.integer(arguments[4]) else 3L
native <- gapscore:::gapscore_compute_seconds # the registered routine
compute <- function(texts, times) .Call(native, texts, as.integer(times))

per_call <- function(expression, times) {
  start <- Sys.time() # microseconds; proc.time() counts only milliseconds
  for (i in seq_len(times)) expression()
  as.numeric(Sys.time() - start, units = "secs") / times
}
worked <- c("100", "15", "100", "15", "0.6", "30", "80", "104")
refused_texts <- c("", worked[-1])
figures <- replicate(21, c(
  compute = compute(worked, 200),
  call = per_call(function() analyse(100, 15, 100, 15, 0.6, 30, 80, 104), 200),
  general = per_call(function() analyse(100, 15, 100, 15, 0.6, 30, 80, 104, threads = 1), 200),
  compute_refused = compute(refused_texts, 2000),
  refused = per_call(function() analyse(NA, 15, 100, 15, 0.6, 30, 80, 104), 2000),
  refused_general = per_call(function() analyse(NA, 15, 100, 15, 0.6, 30, 80, 104, threads = 1),
                             2000),
  report = per_call(function() report(100, 15, 100, 15, 0.6, 30, 80, 104), 20)))
m <- apply(figures, 1, median)
us <- function(x) x * 1e6
cat("medians of 21 rounds, each figure in turn:\n")
cat(sprintf("  computation alone (ComputeColumns), worked example: %.2f us\n", us(m[["compute"]])))
cat(sprintf("  analyse(), worked example: %.2f us a call, %+.2f us beyond the computation (general way: %.2f us, %+.2f us)\n",
            us(m[["call"]]), us(median(figures["call", ] - figures["compute", ])),
            us(m[["general"]]), us(median(figures["general", ] - figures["compute", ]))))
cat(sprintf("  analyse() refused at its first field: %.2f us a call, the core's refusal %.2f us, so the package's own cost %.2f us (general way: %.2f us)\n",
            us(m[["refused"]]), us(m[["compute_refused"]]),
            us(median(figures["refused", ] - figures["compute_refused", ])),
            us(median(figures["refused_general", ] - figures["compute_refused", ]))))
cat(sprintf("  report(), worked example: %.3f ms\n", m[["report"]] * 1e3))

set.seed(1)
frame <- data.frame(mean_x = 100, sd_x = 15, mean_y = 100, sd_y = 15,
                    r = round(runif(rows, -0.9, 0.9), 2), n = sample(c(10, 30, 100, 1000), rows, TRUE),
                    score_x = round(rnorm(rows, 100, 20), 1), score_y = round(rnorm(rows, 100, 20), 1))
path <- tempfile(fileext = ".csv")
write.csv(frame, path, row.names = FALSE)
package <- batch <- numeric(rounds)
for (k in seq_len(rounds)) {
  package[k] <- system.time(with(frame, analyse(mean_x, sd_x, mean_y, sd_y, r, n, score_x,
                                                score_y)))[["elapsed"]]
  batch[k] <- system.time(system2(program, c("--batch", path, "--output", tempfile())))[["elapsed"]]
}
cat(sprintf("%d rows, medians of %d alternating rounds: analyse() %.0f rows/s, --batch %.0f rows/s (ratio %.3f)\n",
            rows, rounds, rows / median(package), rows / median(batch), median(batch) / median(package)))
