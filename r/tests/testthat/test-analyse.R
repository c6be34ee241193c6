# SPDX-License-Identifier: GPL-3.0-or-later
# The worked example's printed figures, the refusals and NA rows, vectorised against one by one.
# Identity with the program's --batch and --report is tested by the project's own test run
# (r/tests/identity.R), which has the program.

test_that("the worked example gives the printed figures", {
  # The report's figures for controls 100 (15), 100 (15), r = 0.6, n = 30; scores 80 and 104.
  a <- analyse(100, 15, 100, 15, 0.6, 30, 80, 104)
  expect_equal(sprintf("%.3f", c(a$z_x, a$z_y, a$t)), c("-1.333", "0.267", "-1.760"))
  expect_equal(sprintf("%.4f", c(a$p_one_tailed, a$p_two_tailed)), c("0.0445", "0.0890"))
  expect_equal(sprintf("%.3f", c(a$percent_more_extreme, a$lower_95, a$upper_95)),
               c("4.450", "0.904", "11.479"))
  expect_identical(a$error, "")
  text <- report(100, 15, 100, 15, 0.6, 30, 80, 104)
  expect_match(text, " 95% upper confidence limits on the percentage = 11.479%\n\n$")
})

test_that("each kind of refusal gives NA with the reason, and report() signals it", {
  cases <- list(
    list(args = list(100, -15, 100, 15, 0.6, 30, 80, 104), field = "sd_x",
         message = "Standard deviations must have a positive value."),
    list(args = list(100, 15, 100, 15, 1, 30, 80, 104), field = "r",
         message = "The correlation must lie between"),
    list(args = list(100, 15, 100, 15, 0.6, 2.5, 80, 104), field = "n",
         message = "integer greater than 2"),
    list(args = list(100, 15, 100, 15, 0.6, 30, NA, 104), field = "score_x",
         message = "INPUT ERROR"),
    list(args = list(100, 15, 100, 15, 0.6, 30, "8O", 104), field = "score_x",
         message = "INPUT ERROR"))
  for (case in cases) {
    row <- do.call(analyse, case$args)
    expect_true(all(is.na(unlist(row[8 + 1:8]))))
    expect_match(row$error, case$message, fixed = TRUE)
    condition <- tryCatch(do.call(report, case$args), gapscore_field_refused = function(e) e)
    expect_s3_class(condition, "gapscore_error")
    expect_identical(condition$field, case$field)
    expect_identical(conditionMessage(condition), row$error)
  }
  # An analysis that cannot be computed: a value beyond the floating-point range.
  huge <- strrep("9", 400)
  row <- analyse(huge, 15, 100, 15, 0.6, 30, 80, 104)
  expect_true(is.na(row$t))
  expect_match(row$error, "^The confidence limits cannot be computed for these values")
  expect_error(report(huge, 15, 100, 15, 0.6, 30, 80, 104),
               class = "gapscore_analysis_error")
})

test_that("vectorised calls equal one-by-one calls, with R's recycling", {
  set.seed(20261217)
  rows <- 300
  score_x <- round(rnorm(rows, 100, 20), 2)
  score_y <- round(rnorm(rows, 100, 20), 2)
  score_y[c(7, 99)] <- NA
  r <- sample(c(-0.5, 0.3, 0.6, 0.95), rows, replace = TRUE)
  all <- analyse(100, 15, 98.5, 12, r, 40L, score_x, score_y, threads = 2)
  expect_identical(nrow(all), as.integer(rows))
  for (i in c(1, 7, 50, 99, 300)) {
    one <- analyse(100, 15, 98.5, 12, r[i], 40L, score_x[i], score_y[i])
    row <- all[i, , drop = FALSE]
    rownames(row) <- NULL
    expect_identical(row, one)
  }
  # The frame built in C++ (no threads given) equals the general way's, texts and integers too.
  expect_identical(analyse(100, 15, 98.5, 12, r, 40L, score_x, score_y), all)
  expect_identical(analyse("100", 15, 98.5, 12, r[1:6], c(40L, 5L), score_x[1:6], "99"),
                   analyse("100", 15, 98.5, 12, r[1:6], c(40L, 5L), score_x[1:6], "99",
                           threads = 1))
  expect_identical(analyse(NA, 15, 98.5, 12, r[1:4], 40L, score_x[1:4], c(NA, 1)),
                   analyse(NA, 15, 98.5, 12, r[1:4], 40L, score_x[1:4], c(NA, 1), threads = 1))
  expect_warning(analyse(100, 15, 100, 15, 0.6, 30, c(80, 90), c(1, 2, 3)), "multiple")
  expect_identical(nrow(analyse(100, 15, 100, 15, 0.6, 30, numeric(0), 1)), 0L)
})
