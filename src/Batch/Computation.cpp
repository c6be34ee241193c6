// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/Computation.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>

#include "Batch/BatchColumns.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/ExitStatus.h"

namespace {

// Keeps what the worksheet would have shown in boxes, each as one line. One per analysis, so
// analyses on different threads never share one.
class CollectingDialogs : public Dialogs {
public:
    // In the order they were shown. ComputeColumns also appends the text of an AnalysisError here,
    // so that it follows any warnings.
    std::vector<std::string> messages;

    void Beep() override {}
    void Warning(const std::string& text) override { messages.push_back(OneLineMessage(text)); }
    // Nobody is there to answer during a batch, so every question gets a no, and a request for a
    // file name below gets none.
    bool Confirm(const std::string&) override { return false; }
    void Error(const std::string& text) override {
        messages.push_back(OneLineMessage(WithFullStop(text)));
    }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    // Empty when nothing was shown, which ComputeColumns tests to put in a text of its own.
    std::string Joined() const {
        std::string text;
        for (const auto& message : messages)
            text += (text.empty() ? "" : "; ") + message;
        return text;
    }
};

// Captions and texts are paired by index alone, so both must be in the same order.
WorksheetFields FieldsOf(const FieldTexts& texts) {
    WorksheetFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = FieldText{FieldCaptions()[i], texts[i]};
    return fields;
}

} // namespace

int ExitStatusOf(AnalysisEnd end) {
    switch (end) {
    case AnalysisEnd::Computed:
        return ExitSuccess;
    case AnalysisEnd::FieldRefused:
        return ExitRefused;
    case AnalysisEnd::AnalysisFailed:
        break;
    }
    // Reached by AnalysisFailed, and by any value the switch does not name.
    return ExitAnalysisError;
}

// Each run of line breaks becomes one "; ", and those at the start or end vanish: "a\r\n\r\nb\n"
// becomes "a; b".
std::string OneLineMessage(const std::string& text) {
    std::string line;
    // The loop header has no increment because both branches move i on themselves.
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i < text.size() && (text[i] == '\r' || text[i] == '\n'))
                ++i;
            if (!line.empty() && i < text.size())
                line += "; ";
            continue;
        }
        line += text[i++];
    }
    return line;
}

// Checks the fields, then computes, collecting every message into the outcome. Only AnalysisError
// is caught; other exceptions reach the caller, which has to handle them, as ComputeColumnsOfAll
// does.
ColumnsOutcome ComputeColumns(const FieldTexts& texts) {
    CollectingDialogs dialogs;
    ColumnsOutcome outcome;
    const FieldCheckOutcome checked = ReadAndCheckFields(FieldsOf(texts), dialogs);
    if (!checked.inputs) {
        outcome.end = AnalysisEnd::FieldRefused;
        outcome.refusedField = checked.firstBadField;
        outcome.message = dialogs.Joined();
        if (outcome.message.empty())
            outcome.message = "INPUT ERROR";
        return outcome;
    }
    try {
        outcome.values = ComputeBatchColumns(CorrectlyRoundedInputs(texts, *checked.inputs));
        outcome.end = AnalysisEnd::Computed;
    } catch (const AnalysisError& error) {
        dialogs.messages.push_back(OneLineMessage(error.what()));
    }
    // Joined on success as well, so a warning travels with the values.
    outcome.message = dialogs.Joined();
    // An outcome without values always gets a reason, even if the error's own text was empty.
    if (!outcome.values && outcome.message.empty())
        outcome.message = "the analysis failed";
    return outcome;
}

std::vector<ColumnsOutcome> ComputeColumnsOfAll(const std::vector<FieldTexts>& rows,
                                                unsigned threads) {
    // Sized in full before any thread starts and never resized, so each thread can write its own
    // elements without a lock.
    std::vector<ColumnsOutcome> outcomes(rows.size());
    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Rows are handed out in small runs: one row costs about 0.1 ms, so a run of 16 keeps the
    // shared counter out of the way without leaving a thread idle at the end.
    constexpr std::size_t RunLength = 16;
    // Rounds up: 33 rows give (33 + 15) / 16 = 3 runs, the last with a single row.
    const std::size_t runs = (rows.size() + RunLength - 1) / RunLength;
    // No more threads than runs, as the rest would find nothing to do; without rows the count is
    // still 1, not 0.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(runs, 1)));
    std::atomic<std::size_t> nextRun{0};
    const auto work = [&] {
        // fetch_add returns the old value, so each run number goes to one thread only. A number at
        // or past runs ends that thread's loop.
        for (std::size_t run; (run = nextRun.fetch_add(1)) < runs;) {
            // Cuts the last run short: with 33 rows, run 2 covers index 32 only.
            const std::size_t end = std::min(rows.size(), (run + 1) * RunLength);
            for (std::size_t i = run * RunLength; i < end; ++i) {
                // An exception that left a thread's function would end the program, so it becomes
                // the message of its row and the loop goes on.
                try {
                    outcomes[i] = ComputeColumns(rows[i]);
                } catch (const std::exception& error) {
                    outcomes[i].message = std::string("the analysis failed: ") + error.what();
                }
            }
        }
    };
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread does a share of the work too.
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    // The workers use rows, outcomes and the counter by reference, so all must have finished
    // before this function returns.
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

// Unlike ComputeColumns, sends messages straight to the caller's dialogs, and turns every
// std::exception of the computation into an error box. When it fails, lines stays empty.
ReportOutcome ComputeReport(const FieldTexts& texts, Dialogs& dialogs,
                            const std::vector<std::string>& notesLines,
                            const std::function<void()>& fieldsAccepted) {
    ReportOutcome outcome;
    const WorksheetFields fields = FieldsOf(texts);
    const FieldCheckOutcome checked = ReadAndCheckFields(fields, dialogs);
    if (!checked.inputs) {
        outcome.end = AnalysisEnd::FieldRefused; // the check has shown its message
        outcome.refusedField = checked.firstBadField;
        return outcome;
    }
    // Called once, after the check has passed and before the computation; an empty function is
    // skipped. It runs outside the try block, so what it throws reaches the caller.
    if (fieldsAccepted)
        fieldsAccepted();
    try {
        const AnalysisResults results = ComputeAnalysis(*checked.inputs, dialogs);
        outcome.lines = BuildReportLines(false, NotesCaption, notesLines, fields, results);
        // Set last, so an exception while the report is built does not leave the outcome marked as
        // computed.
        outcome.end = AnalysisEnd::Computed;
    } catch (const AnalysisError& error) {
        dialogs.Error(error.what());
    } catch (const std::exception& error) {
        dialogs.Error(std::string("The report could not be computed: ") + error.what());
    }
    return outcome;
}

#ifndef __EMSCRIPTEN__
// Writes the shortest fixed text that reads back as the same double, never with an exponent: 1e-05
// becomes "0.00001". NaN gives an empty field.
std::string FieldTextOf(double value) {
    if (std::isnan(value))
        return "";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The longest fixed text of a double is 309 digits before the point or 1074 after it.
    char buffer[1100];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    // to_chars writes no terminating zero, so the end comes from result.ptr.
    return std::string(buffer, result.ptr);
}
#endif
