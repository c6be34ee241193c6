// SPDX-License-Identifier: GPL-3.0-or-later
// The one way from eight field texts to what a front end shows: the fields read and checked as
// the worksheet reads them, then either the batch's eight columns (--batch, --report --format
// csv|json, the Python and R packages) or the report's lines (--report, the page, the packages'
// report), with the two kinds of failure (a field refused by its check, an analysis that cannot
// be computed) and the program's exit status for each. Plain C++; safe on several threads.
#pragma once

#include <cstddef>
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

// Where a report goes: whether the results already hold a line (the separator then comes
// first), and the notes box's displayed lines (none: no notes line).
struct ReportPlace {
    bool resultsHaveLines = false;
    std::vector<std::string> notesLines;
};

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

// The lines that Compute appends to the results, from the worksheet's own procedure
// (ReadAndCheckFields, ComputeAnalysis, BuildReportLines with NotesCaption). Every message also
// goes through `dialogs` as it comes: the refusing check's warning, "Too many steps", and for a
// failed analysis one error, the analysis's sentence.
ReportOutcome ComputeReport(const WorksheetFields& fields, Dialogs& dialogs,
                            const ReportPlace& place = {});
// The same with the worksheet's captions (FieldCaptions).
ReportOutcome ComputeReport(const FieldTexts& texts, Dialogs& dialogs,
                            const ReportPlace& place = {});
// The same with the messages only in the outcome.
ReportOutcome ComputeReport(const FieldTexts& texts);

// The report's lines, each ended by a line feed, as --report prints them.
std::string ReportText(const ReportOutcome& report);

// A number as a field text: the shortest digits that read back as the same double, in fixed
// notation ("100", "0.6", "0.00001"), since the fields take no exponent. Empty for a value that is
// not a number (a missing value: the field's check then refuses it as empty); "inf" and "-inf"
// for the infinities (refused as not numeric).
std::string FieldTextOf(double value);
