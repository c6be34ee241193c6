# SPDX-License-Identifier: GPL-3.0-or-later

#' gapscore: is the gap between a patient's two test scores unusual?
#'
#' The patient's two scores are compared with a control sample given by its
#' summary figures: the two means and standard deviations, the correlation
#' between the tests and the number of controls. The results are the z
#' scores, a significance test of the discrepancy (t with its one- and
#' two-tailed probabilities), the estimated percentage of the population with a
#' more extreme discrepancy, and 95\% confidence limits on that percentage.
#' They come from the same C++ core as the program's batch mode
#' (\code{gapscore --batch}), bit for bit, and \code{\link{report}} gives the
#' text of \code{gapscore --report}.
#'
#' Accuracy, against the inputs as doubles: z and t within 4.5e-16 relative,
#' the probabilities within 1e-12, the confidence limits within 1e-12 (1e-8
#' where |c| reaches 10,000). The limits are found as roots of the non-central
#' t distribution, computed in extended precision without \code{stats::pt},
#' whose non-central algorithm loses accuracy beyond |ncp| = 10 and fails
#' beyond 37.62.
#'
#' @keywords internal
#' @useDynLib gapscore, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"

input_columns <- c("mean_x", "sd_x", "mean_y", "sd_y", "r", "n", "score_x", "score_y")
result_columns <- c("z_x", "z_y", "t", "p_one_tailed", "p_two_tailed",
                    "percent_more_extreme", "lower_95", "upper_95")

# One input as the core takes it: numbers and texts as they are, factors as
# their labels, NA of any type as a missing value.
as_field <- function(value, name) {
  if (is.factor(value)) value <- as.character(value)
  if (is.logical(value)) {
    if (!all(is.na(value))) stop(sprintf("'%s' must be numeric or character, not logical", name),
                                 call. = FALSE)
    value <- as.character(value)
  }
  if (!is.numeric(value) && !is.character(value))
    stop(sprintf("'%s' must be numeric or character", name), call. = FALSE)
  value
}

#' Analyse patients against a control sample
#'
#' Every row of the recycled inputs is analysed as \code{gapscore --batch}
#' analyses a row of its CSV file.
#'
#' Each argument is numeric or character and is recycled to the length of the
#' longest, by R's rules (a warning where a longer length is not a multiple
#' of a shorter one). A number becomes the shortest decimal text that reads
#' back as the same double (\code{0.6}, \code{100}); a character value is a
#' field text, typed as in the program's worksheet (digits, \code{"-"} and
#' \code{"."} only). \code{NA} is an empty field: its row gets \code{NA}
#' results and the reason in \code{error}.
#'
#' @param mean_x,sd_x Mean and standard deviation of the control sample on test X.
#' @param mean_y,sd_y Mean and standard deviation of the control sample on test Y.
#' @param r Correlation between the two tests in the control sample.
#' @param n Size of the control sample (a whole number greater than 2).
#' @param score_x,score_y The patient's scores on tests X and Y.
#' @param threads Threads to use; \code{NULL} for one per 64 rows up to the
#'   machine's cores.
#' @return A data.frame with one row per analysis: the eight inputs, then
#'   \code{z_x}, \code{z_y}, \code{t}, \code{p_one_tailed},
#'   \code{p_two_tailed}, \code{percent_more_extreme}, \code{lower_95},
#'   \code{upper_95} (\code{NA} where the row could not be analysed) and
#'   \code{error}: why the row was refused or failed, a warning met on the
#'   way, or \code{""}.
#' @seealso \code{\link{report}} for the report in words.
#' @examples
#' # The worked example: controls 100 (15) and 100 (15), r = 0.6, n = 30;
#' # the patient scores 80 and 104.
#' analyse(100, 15, 100, 15, 0.6, 30, 80, 104)
#'
#' # Several patients against one control sample; the second row is refused.
#' analyse(100, 15, 100, 15, 0.6, 30, score_x = c(80, 90), score_y = c(104, NA))
#' @export
analyse <- function(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y, threads = NULL) {
  # Plain vectors (or NA) whose lengths divide the longest: the whole frame is built in C++.
  if (is.null(threads)) {
    frame <- .Call(gapscore_analyse_plain, mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y)
    if (!is.null(frame)) return(frame)
  }
  inputs <- list(mean_x = mean_x, sd_x = sd_x, mean_y = mean_y, sd_y = sd_y, r = r, n = n,
                 score_x = score_x, score_y = score_y)
  inputs <- Map(as_field, inputs, input_columns)
  lengths <- lengths(inputs)
  rows <- if (any(lengths == 0L)) 0L else max(lengths)
  if (rows > 0L && any(rows %% lengths != 0L))
    warning("longer argument not a multiple of length of shorter", call. = FALSE)
  inputs <- lapply(inputs, rep_len, length.out = rows)
  if (is.null(threads)) {
    threads <- 0L
    if (rows < 128L) threads <- 1L
  } else {
    threads <- as.integer(threads)
    if (length(threads) != 1L || is.na(threads) || threads < 1L)
      stop("'threads' must be a whole number of at least 1", call. = FALSE)
  }
  results <- .Call(gapscore_analyse_columns, unname(inputs), threads)
  names(results) <- c(result_columns, "error")
  frame <- c(inputs, results)
  attr(frame, "row.names") <- .set_row_names(rows)
  class(frame) <- "data.frame"
  frame
}

#' The report of one patient in words
#'
#' The report exactly as \code{LC_ALL=C gapscore --report} prints it for these
#' eight field texts (numbers become texts as in \code{\link{analyse}}).
#'
#' A field refused by its check signals an error of class
#' \code{gapscore_field_refused} (its \code{field} names the field), an
#' analysis that cannot be computed one of class \code{gapscore_analysis_error};
#' both also have class \code{gapscore_error} and carry the program's message.
#' A warning that \code{--report} writes to standard error ("Too many steps")
#' is a warning of class \code{gapscore_report_warning}. The report follows the
#' program's own procedure, which refuses a discrepancy beyond its bound
#' (|delta| of 32768 or more) whose columns \code{\link{analyse}} still gives.
#'
#' @inheritParams analyse
#' @return One character string: the report's lines, each ended by \code{"\\n"}.
#' @examples
#' cat(report(100, 15, 100, 15, 0.6, 30, 80, 104))
#'
#' # A refused field: the program's message, with the field.
#' tryCatch(report(100, -15, 100, 15, 0.6, 30, 80, 104),
#'          gapscore_field_refused = function(e) conditionMessage(e))
#' @export
report <- function(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y) {
  inputs <- list(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y)
  inputs <- Map(as_field, inputs, input_columns)
  if (any(lengths(inputs) != 1L))
    stop("report() takes one value for each field; analyse() takes many", call. = FALSE)
  outcome <- .Call(gapscore_report, unname(inputs))
  if (outcome$end == "refused")
    stop(structure(class = c("gapscore_field_refused", "gapscore_error", "error", "condition"),
                   list(message = outcome$message, call = NULL, field = outcome$field)))
  if (outcome$end == "failed")
    stop(structure(class = c("gapscore_analysis_error", "gapscore_error", "error", "condition"),
                   list(message = outcome$message, call = NULL)))
  for (text in outcome$warnings)
    warning(structure(class = c("gapscore_report_warning", "warning", "condition"),
                      list(message = text, call = NULL)))
  outcome$text
}
