// SPDX-License-Identifier: GPL-3.0-or-later
// Running the rows of a batch on worker threads, and the output table.
//
// The rows are independent. They stream through a window of bounded size: the calling thread
// reads rows into the window, workers take the next row not yet taken and store its outcome
// in its place, and the calling thread hands the finished rows at the window's front to the
// output, so the output keeps the input's order, does not depend on the number of threads,
// and memory does not grow with the number of rows. Whatever a row meets (a refused field,
// an error of the analysis, an exception) stays in that row's outcome; a bad row never stops
// the batch.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Batch/BatchTable.h"

struct RowOutcome {
    // z_x, z_y, t, p_one_tailed, p_two_tailed, percent_more_extreme, lower_95, upper_95;
    // present when the row was analysed.
    std::optional<BatchResultValues> values;
    // Why the row has no values; with values, a warning met on the way (else empty).
    std::string error;
    // 0-based index of the input refused by its check, or -1.
    int refusedField = -1;

    bool Succeeded() const { return values.has_value(); }
};

// The analysis of one row from its eight field texts. Called from several threads at once.
using RowAnalysis = std::function<RowOutcome(const BatchInputTexts& inputs)>;

// The next row of the input, or nothing at its end. Called on the calling thread only; what
// it throws ends the run (after the workers have stopped) and reaches the caller.
using RowSource = std::function<std::optional<BatchRow>()>;

// Takes each finished row, in input order, on the calling thread; what it throws ends the
// run as for RowSource.
using RowSink = std::function<void(const BatchRow& row, const RowOutcome& outcome)>;

// Told about five times a second, on the calling thread, how many rows are done so far.
using BatchProgress = std::function<void(std::size_t done)>;

// The default number of threads: the machine's cores (at least 1).
unsigned DefaultBatchThreads();

// Rows in flight at most, per worker, and their bytes at most in all (at least one row).
constexpr std::size_t WindowRowsPerThread = 256;
constexpr std::size_t WindowBytes = 16 << 20;

// Streams every row of source through analyse on `threads` workers (at least 1) into sink, in
// input order. Returns the number of rows.
std::size_t StreamRows(const RowSource& source, const RowAnalysis& analyse, unsigned threads,
                       const RowSink& sink, const BatchProgress& progress = {});

// The rows of a vector through StreamRows, the outcomes in row order (tests and benchmarks).
std::vector<RowOutcome> ProcessRows(const std::vector<BatchRow>& rows, const RowAnalysis& analyse,
                                    unsigned threads);

// The shortest decimal text that reads back as the same double, with "." as the decimal
// point whatever the locale ("0.1", "-1.3333333333333333", "1e-05").
std::string ShortestText(double value);

// The output's header line and one row's line (its cells, the eight results at full
// precision, the error), with the layout's delimiter and decimal mark.
std::string FormatHeaderLine(const BatchLayout& layout);
std::string FormatBatchLine(const BatchLayout& layout, const BatchRow& row,
                            const RowOutcome& outcome);
