# SPDX-License-Identifier: GPL-3.0-or-later
# The package's costs beside the program's, in one run: one analyse() call and one report() of the
# worked example, and rows a second of analyse() on a data frame of patients against
# `gapscore --batch` on the same rows.
#   Rscript r/bench/bench.R <gapscore program> [library holding gapscore] [rows]
arguments <- commandArgs(trailingOnly = TRUE)
program <- arguments[1]
if (length(arguments) > 1) library(gapscore, lib.loc = arguments[2]) else library(gapscore)
rows <- if (length(arguments) > 2) as.integer(arguments[3]) else 100000L

per_call <- function(expression, times) {
  best <- Inf
  for (k in 1:5) {
    start <- proc.time()[["elapsed"]]
    for (i in seq_len(times)) force(expression())
    best <- min(best, (proc.time()[["elapsed"]] - start) / times)
  }
  best
}
one <- per_call(function() analyse(100, 15, 100, 15, 0.6, 30, 80, 104), 200)
refused <- per_call(function() analyse(NA, 15, 100, 15, 0.6, 30, 80, 104), 500)
text <- per_call(function() report(100, 15, 100, 15, 0.6, 30, 80, 104), 50)
cat(sprintf("analyse(), the worked example: %.1f us a call\n", one * 1e6))
cat(sprintf("analyse() refused at its first field (the package's own cost): %.1f us a call\n",
            refused * 1e6))
cat(sprintf("report() of the worked example: %.3f ms\n", text * 1e3))

set.seed(1)
frame <- data.frame(mean_x = 100, sd_x = 15, mean_y = 100, sd_y = 15,
                    r = round(runif(rows, -0.9, 0.9), 2), n = sample(c(10, 30, 100, 1000), rows, TRUE),
                    score_x = round(rnorm(rows, 100, 20), 1), score_y = round(rnorm(rows, 100, 20), 1))
package <- system.time(with(frame, analyse(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y)))[["elapsed"]]
path <- tempfile(fileext = ".csv")
write.csv(frame, path, row.names = FALSE)
batch <- system.time(system2(program, c("--batch", path, "--output", tempfile())))[["elapsed"]]
cat(sprintf("%d rows: analyse() %.0f rows/s, --batch %.0f rows/s\n", rows, rows / package,
            rows / batch))
