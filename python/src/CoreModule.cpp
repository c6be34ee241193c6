// SPDX-License-Identifier: GPL-3.0-or-later
// gapscore._core: the one compute entry (Batch/Computation.h) for Python. Numbers become field
// texts as FieldTextOf writes them, texts pass as typed; the package (gapscore/__init__.py) adds
// the frame and array calls on top of analyse_columns.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Batch/Computation.h"
#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/Dialogs.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "gapscore needs the 80-bit long double of x86 (a 64-bit significand)");

namespace py = pybind11;

namespace {

constexpr const char* ResultNames[ResultColumnCount] = {
    "z_x",      "z_y",     "t", "p_one_tailed", "p_two_tailed", "percent_more_extreme",
    "lower_95", "upper_95"};
constexpr const char* InputNames[AnalysisFieldCount] = {"mean_x", "sd_x", "mean_y",  "sd_y",
                                                        "r",      "n",    "score_x", "score_y"};

// The exception classes, made by the package (gapscore/_errors.py) and handed in at import.
struct ErrorClasses {
    py::object fieldRefused, analysisFailed, reportWarning;
};
ErrorClasses& Errors() {
    static ErrorClasses classes;
    return classes;
}

// A Python value as a field text: a str as typed, an int in decimal, a float (or anything with
// __float__, such as NumPy's scalars) by FieldTextOf, None as a missing value (an empty field).
std::string FieldTextOfObject(py::handle value, const char* name) {
    if (PyUnicode_Check(value.ptr()))
        return value.cast<std::string>();
    if (value.is_none())
        return "";
    if (PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a number or a text, not a bool");
    if (PyLong_Check(value.ptr()))
        return py::str(value).cast<std::string>();
    const double number = PyFloat_AsDouble(value.ptr());
    if (number == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must be a number or a text, not " +
                             py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
    return FieldTextOf(number);
}

[[noreturn]] void RaiseFailure(AnalysisEnd end, const std::string& message, int refusedField) {
    const py::object error =
        end == AnalysisEnd::FieldRefused
            ? Errors().fieldRefused(message, refusedField >= 0
                                                 ? py::object(py::str(InputNames[refusedField]))
                                                 : py::none())
            : Errors().analysisFailed(message);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// Records the report's messages, each as one line, as ComputeColumns words them.
class RecordingDialogs : public Dialogs {
public:
    std::vector<std::string> warnings, errors;
    void Beep() override {}
    void Warning(const std::string& text) override { warnings.push_back(OneLineMessage(text)); }
    bool Confirm(const std::string&) override { return false; }
    void Error(const std::string& text) override {
        errors.push_back(OneLineMessage(WithFullStop(text)));
    }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
};

// The report's text, every line ended by a line feed, as --report prints it; a refusal or a
// failed analysis raises, a warning met on the way ("Too many steps") is issued as a warning.
std::string ReportText(const FieldTexts& texts) {
    RecordingDialogs dialogs;
    ReportOutcome report;
    {
        py::gil_scoped_release unlocked;
        report = ComputeReport(texts, dialogs);
    }
    if (report.end == AnalysisEnd::FieldRefused)
        RaiseFailure(report.end, dialogs.warnings.empty() ? "INPUT ERROR" : dialogs.warnings.back(),
                     report.refusedField);
    if (report.end != AnalysisEnd::Computed)
        RaiseFailure(report.end,
                     dialogs.errors.empty() ? "the analysis failed" : dialogs.errors.back(), -1);
    for (const std::string& warning : dialogs.warnings)
        if (PyErr_WarnEx(Errors().reportWarning.ptr(), warning.c_str(), 2) != 0)
            throw py::error_already_set();
    std::string text;
    for (const std::string& line : report.lines)
        text += line + '\n';
    return text;
}

// One analysis's outcome: the field texts, the eight columns and a warning met on the way.
struct Analysis {
    FieldTexts inputs;
    ResultColumns values{};
    std::string warning;
};

FieldTexts TextsOf(const py::object (&values)[AnalysisFieldCount]) {
    FieldTexts texts;
    for (int i = 0; i < AnalysisFieldCount; ++i)
        texts[static_cast<std::size_t>(i)] = FieldTextOfObject(values[i], InputNames[i]);
    return texts;
}

Analysis Analyse(py::object meanX, py::object sdX, py::object meanY, py::object sdY, py::object r,
                 py::object n, py::object scoreX, py::object scoreY) {
    const py::object values[] = {meanX, sdX, meanY, sdY, r, n, scoreX, scoreY};
    Analysis analysis{TextsOf(values), {}, {}};
    ColumnsOutcome outcome = ComputeColumns(analysis.inputs);
    if (outcome.end != AnalysisEnd::Computed)
        RaiseFailure(outcome.end, outcome.message, outcome.refusedField);
    analysis.values = *outcome.values;
    analysis.warning = std::move(outcome.message);
    return analysis;
}

std::string Report(py::object meanX, py::object sdX, py::object meanY, py::object sdY, py::object r,
                   py::object n, py::object scoreX, py::object scoreY) {
    const py::object values[] = {meanX, sdX, meanY, sdY, r, n, scoreX, scoreY};
    return ReportText(TextsOf(values));
}

// The columns of many analyses: eight sequences of one length (float64 arrays are read without
// a Python object per value). Returns the (rows, 8) float64 array of the results, NaN where a
// row has none, the error column and each row's refused field (-1 where none was).
py::tuple AnalyseColumns(const py::list& columns, unsigned threads) {
    if (columns.size() != static_cast<std::size_t>(AnalysisFieldCount))
        throw py::value_error("analyse_columns takes eight columns");
    const auto rowCount = static_cast<std::size_t>(py::len(columns[0]));
    std::vector<FieldTexts> rows(rowCount);
    for (std::size_t field = 0; field < rows.front().size() && rowCount > 0; ++field) {
        const py::handle column = columns[field];
        if (static_cast<std::size_t>(py::len(column)) != rowCount)
            throw py::value_error("the eight columns must have one length");
        if (py::isinstance<py::array_t<double>>(column)) {
            const auto numbers = py::reinterpret_borrow<py::array_t<double>>(column).unchecked<1>();
            for (std::size_t i = 0; i < rowCount; ++i)
                rows[i][field] = FieldTextOf(numbers(static_cast<py::ssize_t>(i)));
        } else {
            std::size_t i = 0;
            for (const py::handle value : column)
                rows[i++][field] = FieldTextOfObject(value, InputNames[field]);
        }
    }
    std::vector<ColumnsOutcome> outcomes;
    {
        py::gil_scoped_release unlocked;
        outcomes = ComputeColumnsOfAll(rows, threads);
    }
    py::array_t<double> values(
        {static_cast<py::ssize_t>(rowCount), static_cast<py::ssize_t>(ResultColumnCount)});
    py::array_t<int> refused(static_cast<py::ssize_t>(rowCount));
    auto cells = values.mutable_unchecked<2>();
    auto refusedCells = refused.mutable_unchecked<1>();
    py::list errors(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        const auto row = static_cast<py::ssize_t>(i);
        for (std::size_t j = 0; j < ResultColumnCount; ++j)
            cells(row, static_cast<py::ssize_t>(j)) =
                outcomes[i].values ? (*outcomes[i].values)[j]
                                   : std::numeric_limits<double>::quiet_NaN();
        refusedCells(row) = outcomes[i].refusedField;
        errors[i] = py::str(outcomes[i].message);
    }
    return py::make_tuple(values, errors, refused);
}

} // namespace

PYBIND11_MODULE(_core, module) {
    module.doc() = "The compiled core of gapscore; use the package gapscore.";
    InitialiseApplicationTexts(); // the report's title line, as the program sets it at start

    module.def("_set_error_classes", [](py::object fieldRefused, py::object analysisFailed,
                                        py::object reportWarning) {
        Errors() = {std::move(fieldRefused), std::move(analysisFailed), std::move(reportWarning)};
    });

    py::class_<Analysis> analysis(module, "Analysis", R"doc(
One analysis: the eight batch columns, the field texts read and a warning met on the way.

Attributes z_x, z_y, t, p_one_tailed, p_two_tailed, percent_more_extreme, lower_95 and upper_95
are the numbers `gapscore --batch` writes for these inputs, bit for bit. `warning` is the batch's
error column of a row that was computed anyway ("" when there is none). `inputs` holds the eight
field texts as the checks read them. `report()` gives the report in words.)doc");
    for (std::size_t i = 0; i < ResultColumnCount; ++i)
        analysis.def_property_readonly(ResultNames[i],
                                       [i](const Analysis& self) { return self.values[i]; });
    analysis.def_property_readonly("warning", [](const Analysis& self) { return self.warning; })
        .def_property_readonly("inputs",
                               [](const Analysis& self) {
                                   py::dict inputs;
                                   for (std::size_t i = 0; i < self.inputs.size(); ++i)
                                       inputs[InputNames[i]] = self.inputs[i];
                                   return inputs;
                               })
        .def(
            "report", [](const Analysis& self) { return ReportText(self.inputs); },
            R"doc(The report as `gapscore --report` prints it under LC_ALL=C, each line ended by "\n".

The report follows the worksheet's own procedure, which refuses a discrepancy beyond its bound
(|delta| >= 32768) that the batch's columns still carry: then AnalysisError.)doc")
        .def(
            "as_dict",
            [](const Analysis& self) {
                py::dict columns;
                for (std::size_t i = 0; i < ResultColumnCount; ++i)
                    columns[ResultNames[i]] = self.values[i];
                columns["error"] = self.warning;
                return columns;
            },
            "The eight columns and the error column, by the batch's names.")
        .def("__repr__", [](const Analysis& self) {
            std::string text = "Analysis(";
            for (std::size_t i = 0; i < ResultColumnCount; ++i)
                text += std::string(i > 0 ? ", " : "") + ResultNames[i] + "=" +
                        py::repr(py::float_(self.values[i])).cast<std::string>();
            if (!self.warning.empty())
                text += ", warning=" + py::repr(py::str(self.warning)).cast<std::string>();
            return text + ")";
        });

    module.def("analyse", &Analyse, py::arg("mean_x"), py::arg("sd_x"), py::arg("mean_y"),
               py::arg("sd_y"), py::arg("r"), py::arg("n"), py::arg("score_x"), py::arg("score_y"),
               R"doc(One patient against the control sample.

Returns an Analysis whose attributes z_x, z_y, t, p_one_tailed, p_two_tailed,
percent_more_extreme, lower_95 and upper_95 are the columns that `gapscore --batch` writes for
these inputs, bit for bit; `warning` holds a warning met on the way ("" when there is none).
Each input is a number or a field text (digits, "-" and "." only); a number becomes the
shortest decimal text that reads back as the same double, None or NaN an empty field.
Raises FieldRefusedError (its `field` names the field) or AnalysisError with the program's
message.

The worked example (controls 100 (15) and 100 (15), r = 0.6, n = 30; scores 80 and 104):

>>> a = analyse(100, 15, 100, 15, 0.6, 30, 80, 104)
>>> round(a.t, 3), round(a.lower_95, 3), round(a.upper_95, 3)
(-1.76, 0.904, 11.479))doc");
    module.def("report", &Report, py::arg("mean_x"), py::arg("sd_x"), py::arg("mean_y"),
               py::arg("sd_y"), py::arg("r"), py::arg("n"), py::arg("score_x"), py::arg("score_y"),
               R"doc(The report in words for one patient.

Exactly what `LC_ALL=C gapscore --report` prints for these eight field texts, each line ended
by "\n". Raises FieldRefusedError or AnalysisError where --report exits with 2 or 1; a
warning that --report writes to standard error ("Too many steps") is a ReportWarning.

>>> print(report(100, 15, 100, 15, 0.6, 30, 80, 104).splitlines()[-2])
 95% upper confidence limits on the percentage = 11.479%)doc");
    module.def("analyse_columns", &AnalyseColumns, py::arg("columns"), py::arg("threads"));
    module.def(
        "field_text", [](py::object value) { return FieldTextOfObject(value, "value"); },
        py::arg("value"));
}
