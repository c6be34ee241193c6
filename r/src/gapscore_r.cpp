// SPDX-License-Identifier: GPL-3.0-or-later
// The one compute entry (gapscore_Form/Analysis/Computation.h) for R: the columns of many analyses
// and the report of one. Numbers become field texts as FieldTextOf writes them; NA of any type is
// an empty field.
#include <R_ext/Rdynload.h>
#include <Rcpp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "Metrics_Papers/ApplicationTexts.h"
#include "gapscore_Form/Analysis/Computation.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "gapscore needs a long double with a 64-bit significand (the 80-bit format of x86 "
              "and x86-64); with another the limits would print other digits");

namespace {

const char* const InputNames[AnalysisFieldCount] = {"mean_x", "sd_x", "mean_y",  "sd_y",
                                                    "r",      "n",    "score_x", "score_y"};
const char* const ResultNames[ResultColumnCount] = {
    "z_x",      "z_y",     "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
    "lower_95", "upper_95"};

// Row i of one input column (numeric, integer or character) as a field text.
std::string FieldTextAt(SEXP column, R_xlen_t i) {
    switch (TYPEOF(column)) {
    case REALSXP:
        return FieldTextOf(REAL(column)[i]); // NA and NaN: an empty field
    case INTSXP:
        return INTEGER(column)[i] == NA_INTEGER ? "" : std::to_string(INTEGER(column)[i]);
    case STRSXP:
        return STRING_ELT(column, i) == NA_STRING ? ""
                                                  : Rf_translateCharUTF8(STRING_ELT(column, i));
    default:
        Rcpp::stop("the inputs must be numeric or character");
    }
}

std::vector<FieldTexts> RowsOf(const Rcpp::List& columns) {
    if (columns.size() != AnalysisFieldCount)
        Rcpp::stop("eight input columns are needed");
    const R_xlen_t rowCount = Rf_xlength(columns[0]);
    std::vector<FieldTexts> rows(static_cast<std::size_t>(rowCount));
    for (int field = 0; field < AnalysisFieldCount; ++field) {
        SEXP column = columns[field];
        if (Rf_xlength(column) != rowCount)
            Rcpp::stop("the input columns must have one length");
        for (R_xlen_t i = 0; i < rowCount; ++i)
            rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(field)] =
                FieldTextAt(column, i);
    }
    return rows;
}

// The eight result columns (NA where a row has none) and the error column.
SEXP AnalyseColumns(SEXP columnsSexp, SEXP threadsSexp) {
    BEGIN_RCPP
    const std::vector<FieldTexts> rows = RowsOf(Rcpp::List(columnsSexp));
    const int threads = Rcpp::as<int>(threadsSexp);
    const std::vector<ColumnsOutcome> outcomes =
        ComputeColumnsOfAll(rows, static_cast<unsigned>(threads < 0 ? 0 : threads));
    const auto rowCount = static_cast<R_xlen_t>(rows.size());
    Rcpp::List results(ResultColumnCount + 1);
    for (std::size_t j = 0; j < ResultColumnCount; ++j) {
        Rcpp::NumericVector column(rowCount);
        for (R_xlen_t i = 0; i < rowCount; ++i) {
            const ColumnsOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
            column[i] = outcome.values ? (*outcome.values)[j] : NA_REAL;
        }
        results[static_cast<R_xlen_t>(j)] = column;
    }
    Rcpp::CharacterVector errors(rowCount);
    for (R_xlen_t i = 0; i < rowCount; ++i)
        errors[i] = Rcpp::String(outcomes[static_cast<std::size_t>(i)].message, CE_UTF8);
    results[ResultColumnCount] = errors;
    return results;
    END_RCPP
}

// analyse() of plain vectors (numeric, integer or character, without attributes) whose lengths
// divide the longest, the common case, as the R function would give it: the inputs recycled, the
// eight result columns and the error column in a data.frame, built here because in R the
// recycling and the frame cost far more than a single analysis. NULL for any other input: the R
// function then takes its general way (factors, logicals, recycling warnings, threads).
SEXP AnalysePlain(SEXP meanX, SEXP sdX, SEXP meanY, SEXP sdY, SEXP r, SEXP n, SEXP scoreX,
                  SEXP scoreY) {
    BEGIN_RCPP
    const SEXP inputs[AnalysisFieldCount] = {meanX, sdX, meanY, sdY, r, n, scoreX, scoreY};
    R_xlen_t rowCount = 0;
    for (const SEXP input : inputs) {
        const int type = TYPEOF(input);
        if ((type != REALSXP && type != INTSXP && type != STRSXP && type != LGLSXP) ||
            ATTRIB(input) != R_NilValue || Rf_xlength(input) == 0)
            return R_NilValue;
        if (type == LGLSXP) // only NA, which the R function makes NA_character_
            for (R_xlen_t i = 0; i < Rf_xlength(input); ++i)
                if (LOGICAL(input)[i] != NA_LOGICAL)
                    return R_NilValue;
        rowCount = std::max(rowCount, Rf_xlength(input));
    }
    for (const SEXP input : inputs)
        if (rowCount % Rf_xlength(input) != 0)
            return R_NilValue;

    if (rowCount > std::numeric_limits<int>::max())
        return R_NilValue;

    Rcpp::List frame(AnalysisFieldCount + ResultColumnCount + 1);
    Rcpp::CharacterVector names(frame.size());
    SEXP columns[AnalysisFieldCount];
    for (int field = 0; field < AnalysisFieldCount; ++field) {
        const SEXP input = inputs[field];
        const R_xlen_t length = Rf_xlength(input);
        if (TYPEOF(input) == LGLSXP) { // all NA: missing texts
            Rcpp::CharacterVector missing(rowCount);
            for (R_xlen_t i = 0; i < rowCount; ++i)
                missing[i] = NA_STRING;
            frame[field] = missing;
        } else if (length == rowCount) {
            frame[field] = input;
        } else { // recycled as rep_len recycles
            Rcpp::RObject recycled(Rf_allocVector(static_cast<SEXPTYPE>(TYPEOF(input)), rowCount));
            for (R_xlen_t i = 0; i < rowCount; ++i) {
                if (TYPEOF(input) == REALSXP)
                    REAL(recycled)[i] = REAL(input)[i % length];
                else if (TYPEOF(input) == INTSXP)
                    INTEGER(recycled)[i] = INTEGER(input)[i % length];
                else
                    SET_STRING_ELT(recycled, i, STRING_ELT(input, i % length));
            }
            frame[field] = recycled;
        }
        columns[field] = VECTOR_ELT(frame, field); // kept alive by the frame
        names[field] = InputNames[field];
    }
    std::vector<FieldTexts> rows(static_cast<std::size_t>(rowCount));
    for (int field = 0; field < AnalysisFieldCount; ++field)
        for (R_xlen_t i = 0; i < rowCount; ++i)
            rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(field)] =
                FieldTextAt(columns[field], i);
    // As the R function: one thread below 128 rows, else the machine's cores.
    const std::vector<ColumnsOutcome> outcomes =
        ComputeColumnsOfAll(rows, rowCount < 128 ? 1u : 0u);
    for (std::size_t j = 0; j < ResultColumnCount; ++j) {
        Rcpp::NumericVector column(rowCount);
        for (R_xlen_t i = 0; i < rowCount; ++i) {
            const ColumnsOutcome& outcome = outcomes[static_cast<std::size_t>(i)];
            column[i] = outcome.values ? (*outcome.values)[j] : NA_REAL;
        }
        frame[static_cast<R_xlen_t>(AnalysisFieldCount + j)] = column;
        names[static_cast<R_xlen_t>(AnalysisFieldCount + j)] = ResultNames[j];
    }
    Rcpp::CharacterVector errors(rowCount);
    for (R_xlen_t i = 0; i < rowCount; ++i) {
        const std::string& message = outcomes[static_cast<std::size_t>(i)].message;
        if (!message.empty())
            errors[i] = Rcpp::String(message, CE_UTF8);
    }
    frame[frame.size() - 1] = errors;
    names[frame.size() - 1] = "error";
    frame.attr("names") = names;
    frame.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rowCount));
    frame.attr("class") = "data.frame";
    return frame;
    END_RCPP
}

// The report of one analysis: end ("computed", "refused" or "failed"), text, message, field and
// the warnings met on the way; the R side signals the conditions.
SEXP Report(SEXP columnsSexp) {
    BEGIN_RCPP
    const std::vector<FieldTexts> rows = RowsOf(Rcpp::List(columnsSexp));
    if (rows.size() != 1)
        Rcpp::stop("the report takes one value for each field");
    const ReportOutcome report = ComputeReport(rows.front());
    std::string end = "computed";
    Rcpp::CharacterVector field(1, NA_STRING);
    if (report.end == AnalysisEnd::FieldRefused) {
        end = "refused";
        if (report.refusedField >= 0)
            field[0] = InputNames[report.refusedField];
    } else if (report.end == AnalysisEnd::AnalysisFailed) {
        end = "failed";
    }
    // The warnings met on the way of a report that was computed.
    Rcpp::CharacterVector warnings(0);
    if (report.end == AnalysisEnd::Computed)
        warnings = Rcpp::wrap(report.warnings);
    return Rcpp::List::create(Rcpp::Named("end") = end,
                              Rcpp::Named("text") = Rcpp::String(ReportText(report), CE_UTF8),
                              Rcpp::Named("message") = Rcpp::String(report.message, CE_UTF8),
                              Rcpp::Named("field") = field, Rcpp::Named("warnings") = warnings);
    END_RCPP
}

// Each number as the shortest text that reads back as the same double (as the batch writes it):
// two doubles are the same bits exactly when these texts are equal (tests).
SEXP ShortestTexts(SEXP numbersSexp) {
    BEGIN_RCPP
    const Rcpp::NumericVector numbers(numbersSexp);
    Rcpp::CharacterVector texts(numbers.size());
    for (R_xlen_t i = 0; i < numbers.size(); ++i) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, numbers[i]).ptr;
        texts[i] = std::string(buffer, end);
    }
    return texts;
    END_RCPP
}

// For the benchmark: the computation alone (ComputeColumns of eight texts), in seconds a call.
SEXP ComputeSeconds(SEXP textsSexp, SEXP timesSexp) {
    BEGIN_RCPP
    const Rcpp::CharacterVector texts(textsSexp);
    const int times = Rcpp::as<int>(timesSexp);
    if (texts.size() != AnalysisFieldCount || times < 1)
        Rcpp::stop("eight texts and a count are needed");
    FieldTexts fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = Rcpp::as<std::string>(texts[static_cast<R_xlen_t>(i)]);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        static_cast<void>(ComputeColumns(fields));
    return Rcpp::wrap(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / times);
    END_RCPP
}

const R_CallMethodDef CallEntries[] = {
    {"gapscore_compute_seconds", reinterpret_cast<DL_FUNC>(&ComputeSeconds), 2},
    {"gapscore_shortest_texts", reinterpret_cast<DL_FUNC>(&ShortestTexts), 1},
    {"gapscore_analyse_columns", reinterpret_cast<DL_FUNC>(&AnalyseColumns), 2},
    {"gapscore_report", reinterpret_cast<DL_FUNC>(&Report), 1},
    {"gapscore_analyse_plain", reinterpret_cast<DL_FUNC>(&AnalysePlain), 8},
    {nullptr, nullptr, 0},
};

} // namespace

extern "C" void R_init_gapscore(DllInfo* dll) {
    InitialiseApplicationTexts(); // the report's title line, as the program sets it at start
    R_registerRoutines(dll, nullptr, CallEntries, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
