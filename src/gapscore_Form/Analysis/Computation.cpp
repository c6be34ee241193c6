// SPDX-License-Identifier: GPL-3.0-or-later
// The entry's report and exit statuses; its columns are in ColumnsComputation.cpp.
#include "gapscore_Form/Analysis/Computation.h"

#include <exception>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/ExitStatus.h"

// Text i is paired with caption i by position alone, so the texts must come in the order of
// FieldCaptions.
WorksheetFields WorksheetFieldsOf(const FieldTexts& texts) {
    WorksheetFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = FieldText{FieldCaptions()[i], texts[i]};
    return fields;
}

// AnalysisFailed leaves the switch for the final return, so a value outside the enumerators also
// gives ExitAnalysisError.
int ExitStatusOf(AnalysisEnd end) {
    switch (end) {
    case AnalysisEnd::Computed:
        return ExitSuccess;
    case AnalysisEnd::FieldRefused:
        return ExitRefused;
    case AnalysisEnd::AnalysisFailed:
        break;
    }
    return ExitAnalysisError;
}

ReportOutcome ComputeReport(const FieldTexts& texts, Dialogs& dialogs,
                            const std::vector<std::string>& notesLines,
                            const std::function<void()>& fieldsAccepted) {
    MessageRecorder recorder(&dialogs);
    ReportOutcome outcome;
    const WorksheetFields fields = WorksheetFieldsOf(texts);
    const FieldCheckOutcome checked = ReadAndCheckFields(fields, recorder);
    if (checked.inputs) {
        // Called outside the try block, so an exception from it reaches the caller instead of
        // becoming a failed outcome.
        if (fieldsAccepted)
            fieldsAccepted();
        try {
            outcome.results = ComputeAnalysis(*checked.inputs, recorder);
            outcome.lines =
                BuildReportLines(false, NotesCaption, notesLines, fields, *outcome.results);
            // Set last: a throw from the arithmetic or from building the lines leaves the initial
            // AnalysisFailed in place.
            outcome.end = AnalysisEnd::Computed;
        } catch (const AnalysisError& error) {
            // The results are already stored if BuildReportLines is what threw; dropping them
            // keeps results present only with Computed.
            outcome.results.reset();
            recorder.Error(error.what());
        } catch (const std::exception& error) {
            outcome.results.reset();
            recorder.Error(ReportFailedPrefix + std::string(error.what()));
        }
    } else {
        outcome.end = AnalysisEnd::FieldRefused; // the check has shown its message
        outcome.refusedField = checked.firstBadField;
    }
    // Runs for all three endings, and before the message is chosen, because a refusal takes its
    // message from the last warning copied here.
    for (const std::string& warning : recorder.warnings)
        outcome.warnings.push_back(OneLineMessage(warning));
    if (outcome.end == AnalysisEnd::FieldRefused)
        outcome.message = outcome.warnings.empty() ? "INPUT ERROR" : outcome.warnings.back();
    else if (outcome.end == AnalysisEnd::AnalysisFailed)
        outcome.message = recorder.errors.empty()
                              ? "the analysis failed"
                              : OneLineMessage(WithFullStop(recorder.errors.back()));
    return outcome;
}

// This recorder only stands in for the dialogs; the outcome is filled from the other overload's
// own recorder.
ReportOutcome ComputeReport(const FieldTexts& texts) {
    MessageRecorder recorder;
    return ComputeReport(texts, recorder);
}

// A refused or failed report has no lines and gives an empty string; its reason is in message.
std::string ReportText(const ReportOutcome& report) {
    std::string text;
    for (const std::string& line : report.lines)
        text += line + '\n';
    return text;
}
