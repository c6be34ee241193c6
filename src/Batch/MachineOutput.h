// SPDX-License-Identifier: GPL-3.0-or-later
// Results for programs rather than people: JSON (one object per row, JSON Lines for a batch)
// and the batch's CSV row for a single report. The numbers are the batch's own (ComputeColumns),
// at full precision with "." as the decimal point whatever the locale or the input's format.
//
// One JSON object ("gapscore_version" holds the version of the program that wrote it):
//   {"gapscore_version":"<version>","row":2,"inputs":{"id":"Case 12","score_x":"80",...},
//    "z_x":-1.3333333333333333,...,"upper_95":4.5,"error":""}
// "row" (the row as a spreadsheet shows it: CsvRecord::rowNumber) only for a batch; "inputs" holds
// every input column as written (texts, as the checks read them), with --controls the six
// control values too; a result is null where the row could not be analysed, and "error" says
// why (or holds a warning met on the way; "" when there is none).
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "Batch/BatchRun.h"
#include "Metrics_Papers/ExitStatus.h"
#include "Metrics_Papers/JsonText.h"

// The value as a JSON number (ShortestText), or null where it is not finite.
std::string JsonNumber(double value);

// One row as a JSON object on one line, ended by a line feed. rowNumber 0 leaves out "row".
std::string FormatJsonLine(const BatchLayout& layout, const BatchRow& row,
                           const RowOutcome& outcome, std::string_view version,
                           std::size_t rowNumber);

// The formats of --format.
enum class OutputFormat { Text, Csv, Json };

// "text", "csv" or "json"; nothing for anything else.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name);

// --report T1 ... T8 --format csv|json: the eight field texts through ComputeColumns, written to
// `out` as a JSON object or as the batch's header line and row (',' and '.'). A refused field
// (status 2) or an analysis that fails (status 1) writes nothing to `out` and its message as
// one line to `messages`; a warning met on the way is kept in "error" and, as for the report
// in words, also goes to `messages`.
int RunMachineReport(const BatchInputTexts& texts, OutputFormat format, std::string_view version,
                     std::ostream& out, std::ostream& messages);
