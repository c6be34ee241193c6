// SPDX-License-Identifier: GPL-3.0-or-later
// The one way from eight field texts to what a front end shows: the fields read and checked as
// the worksheet reads them, then either the batch's eight columns (--batch, --report --format
// csv|json, the Python and R packages) or the report's lines (the worksheet's Compute, --report,
// the page, the packages' report), with the two kinds of failure (a field refused by its check, an
// analysis that cannot be computed) and the program's exit status for each. Plain C++; safe on
// several threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/MessageRecorder.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/BatchColumns.h"

class Dialogs;

// The texts with the worksheet's captions (FieldCaptions), as the checks read them.
WorksheetFields WorksheetFieldsOf(const FieldTexts& texts);

// How an analysis ended.
enum class AnalysisEnd { Computed, FieldRefused, AnalysisFailed };

// The program's exit status for it (Metrics_Papers/ExitStatus.h): 0, 2 or 1.
int ExitStatusOf(AnalysisEnd end);

// The batch's columns of one set of texts.
struct ColumnsOutcome {
    AnalysisEnd end = AnalysisEnd::AnalysisFailed;
    std::optional<ResultColumns> values; // when computed; a zero is +0
    // One line (OneLineMessage): the refusal or the analysis's error; with values, a warning
    // met on the way; else empty.
    std::string message;
    int refusedField = -1; // the FieldIndex of the refused text, else -1
};

// Reads and checks the texts (ReadAndCheckFields), then computes the columns accurately from
// the texts read correctly rounded (ComputeBatchColumns).
ColumnsOutcome ComputeColumns(const FieldTexts& texts);

// ComputeColumns of every set of texts on `threads` workers (0: the machine's cores), the
// outcomes in the same order. Rows are independent, so the result does not depend on threads.
std::vector<ColumnsOutcome> ComputeColumnsOfAll(const std::vector<FieldTexts>& rows,
                                                unsigned threads);

// The report of one set of texts.
struct ReportOutcome {
    AnalysisEnd end = AnalysisEnd::AnalysisFailed;
    std::vector<std::string> lines;         // when computed
    std::optional<AnalysisResults> results; // when computed: the quantities behind the lines
    int refusedField = -1;                  // the FieldIndex of the refused text, else -1
    // One line (OneLineMessage) each: the refusing check's warning or the analysis's error
    // (empty when computed), and the warnings met on the way ("Too many steps").
    std::string message;
    std::vector<std::string> warnings;
};

// Before the reason of a report that failed otherwise than by an AnalysisError.
inline constexpr const char* ReportFailedPrefix = "The report could not be computed: ";

// The lines of one report as Compute appends them to an empty results window (the window puts
// the line between reports itself), from the worksheet's own procedure (ReadAndCheckFields,
// ComputeAnalysis, BuildReportLines). notesLines: the notes box's lines as it shows them, which
// the report gives under the notes' caption (none: the report has no notes). Every message also
// goes through `dialogs` as it comes: the refusing check's warning, "Too many steps", and for a
// failed analysis one error, the analysis's sentence. fieldsAccepted, where given, runs once every
// field has passed its check and before the arithmetic (the worksheet saves the control sample
// there); what it throws ends the report and leaves this call.
ReportOutcome ComputeReport(const FieldTexts& texts, Dialogs& dialogs,
                            const std::vector<std::string>& notesLines = {},
                            const std::function<void()>& fieldsAccepted = {});
// The same without notes, with the messages only in the outcome.
ReportOutcome ComputeReport(const FieldTexts& texts);

// The report's lines, each ended by a line feed, as --report prints them.
std::string ReportText(const ReportOutcome& report);

// The numeric front ends' (Python, R) own: the page passes texts, and the WebAssembly library has
// no floating-point to_chars.
#ifndef __EMSCRIPTEN__
// A number as a field text: the shortest digits that read back as the same double, in fixed
// notation ("100", "0.6", "0.00001"), since the fields take no exponent. Empty for a value that is
// not a number (a missing value: the field's check then refuses it as empty); "inf" and "-inf"
// for the infinities (refused as not numeric).
std::string FieldTextOf(double value);
#endif
