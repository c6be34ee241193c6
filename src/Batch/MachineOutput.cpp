// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch/MachineOutput.h"

#include <cmath>
#include <ostream>
#include <set>
#include <vector>

#include "Batch/BatchAnalysis.h"

// Writes results for other programs to read: rows as JSON lines, and a single analysis as JSON or
// as a delimited table. Infinities and NaN become null, since JSON has no numbers for them.
// RunMachineReport wraps its one set of inputs in a layout and a row, so that it shares the
// batch's formatting. Results go to one stream and messages to another, which keeps the results
// parseable.
std::string JsonNumber(double value) {
    return std::isfinite(value) ? ShortestText(value) : "null";
}

// One object on one line, closed by a line break. Input cells are written as JSON strings, even
// when they hold numbers, and a row number of 0 leaves the "row" key out.
std::string FormatJsonLine(const BatchLayout& layout, const BatchRow& row,
                           const RowOutcome& outcome, std::string_view version,
                           std::size_t rowNumber) {
    std::string json = "{\"gapscore_version\":" + JsonString(version);
    if (rowNumber > 0)
        json += ",\"row\":" + std::to_string(rowNumber);
    json += ",\"inputs\":{";
    // A name that comes again (two "note" columns) gets "_2", "_3", ... so that every key is
    // unique and no reader keeps only one of them.
    std::set<std::string> used;
    for (std::size_t i = 0; i < row.cells.size() && i < layout.outputHeader.size(); ++i) {
        std::string name = layout.outputHeader[i];
        // Counts on until the name is free: if "note" and "note_2" are both taken, the next "note"
        // becomes "note_3".
        for (int copy = 2; used.contains(name); ++copy)
            name = layout.outputHeader[i] + "_" + std::to_string(copy);
        used.insert(name);
        // Appended piece by piece, here and below: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about a string literal + std::string.
        if (i > 0)
            json += ',';
        json += JsonString(name);
        json += ':';
        json += JsonString(row.cells[i]);
    }
    json += "}";
    const auto& names = BatchResultColumns();
    for (std::size_t i = 0; i < names.size(); ++i) {
        json += ',';
        json += JsonString(names[i]);
        json += ':';
        // A row without values still has all eight result keys, each null, so every line has the
        // same result keys.
        json += outcome.values ? JsonNumber((*outcome.values)[i]) : "null";
    }
    json += ",\"error\":" + JsonString(outcome.error) + "}\n";
    return json;
}

// The match is exact, so "JSON" gives nothing, and the caller decides what an unknown name means.
std::optional<OutputFormat> ParseOutputFormat(std::string_view name) {
    if (name == "text")
        return OutputFormat::Text;
    if (name == "csv")
        return OutputFormat::Csv;
    if (name == "json")
        return OutputFormat::Json;
    return std::nullopt;
}

int RunMachineReport(const BatchInputTexts& texts, OutputFormat format, std::string_view version,
                     std::ostream& out, std::ostream& messages) {
    constexpr std::string_view prefix = "gapscore --report: ";
    // Uses the input names as the header, in the same worksheet order as texts, so each text falls
    // under its own name.
    std::vector<std::string> header(BatchInputColumns().begin(), BatchInputColumns().end());
    const BatchLayout layout = MakeBatchLayout(header, std::nullopt, false, ',');
    BatchRow row;
    row.cells.assign(texts.begin(), texts.end());
    row.inputs = texts;

    const ColumnsOutcome computed = ComputeColumns(texts);
    // Nothing has been written to out at this point, so a refused or failed analysis leaves it
    // without a partial result.
    if (computed.end != AnalysisEnd::Computed) {
        messages << prefix << computed.message << std::endl;
        return ExitStatusOf(computed.end);
    }
    const RowOutcome outcome = RowOutcomeOf(computed);
    // With values present this is a warning; it goes to messages and the results still follow.
    if (!outcome.error.empty())
        messages << prefix << outcome.error << std::endl;
    if (format == OutputFormat::Json)
        out << FormatJsonLine(layout, row, outcome, version, 0);
    else
        out << FormatHeaderLine(layout) << FormatBatchLine(layout, row, outcome);
    // Buffered output may fail only when it is flushed, so the stream is tested after this and not
    // before.
    out.flush();
    if (!out) {
        messages << prefix << "the results could not be written to standard output" << std::endl;
        return ReportAnalysisFailed;
    }
    return ReportSucceeded;
}
