// SPDX-License-Identifier: GPL-3.0-or-later
// The entry's columns (Computation.h): the batch's, the command line's --format and the Python
// and R packages' way; the report's is in Computation.cpp.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>

#include "gapscore_Form/Analysis/Computation.h"

ColumnsOutcome ComputeColumns(const FieldTexts& texts) {
    MessageRecorder recorder;
    ColumnsOutcome outcome;
    const FieldCheckOutcome checked = ReadAndCheckFields(WorksheetFieldsOf(texts), recorder);
    if (!checked.inputs) {
        outcome.end = AnalysisEnd::FieldRefused;
        outcome.refusedField = checked.firstBadField;
        outcome.message = recorder.OneLine();
        if (outcome.message.empty())
            outcome.message = "INPUT ERROR";
        return outcome;
    }
    try {
        outcome.values = ComputeBatchColumns(CorrectlyRoundedInputs(texts, *checked.inputs));
        outcome.end = AnalysisEnd::Computed;
    } catch (const AnalysisError& error) {
        recorder.Error(error.what()); // a sentence: its full stop is there already
    }
    outcome.message = recorder.OneLine();
    if (!outcome.values && outcome.message.empty())
        outcome.message = "the analysis failed";
    return outcome;
}

std::vector<ColumnsOutcome> ComputeColumnsOfAll(const std::vector<FieldTexts>& rows,
                                                unsigned threads) {
    std::vector<ColumnsOutcome> outcomes(rows.size());
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Rows are handed out in small runs: one row costs about 0.1 ms, so a run of 16 keeps the
    // shared counter out of the way without leaving a thread idle at the end.
    constexpr std::size_t RunLength = 16;
    const std::size_t runs = (rows.size() + RunLength - 1) / RunLength;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(runs, 1)));
    std::atomic<std::size_t> nextRun{0};
    const auto work = [&] {
        for (std::size_t run; (run = nextRun.fetch_add(1)) < runs;) {
            const std::size_t end = std::min(rows.size(), (run + 1) * RunLength);
            for (std::size_t i = run * RunLength; i < end; ++i) {
                try {
                    outcomes[i] = ComputeColumns(rows[i]);
                } catch (const std::exception& error) {
                    outcomes[i].message = std::string("the analysis failed: ") + error.what();
                }
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    return outcomes;
}

#ifndef __EMSCRIPTEN__
std::string FieldTextOf(double value) {
    if (std::isnan(value))
        return "";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // The longest fixed text of a double is 309 digits before the point or 1074 after it.
    char buffer[1100];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}
#endif
