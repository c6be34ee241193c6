// SPDX-License-Identifier: GPL-3.0-or-later
// gapscore._core: the one compute entry (gapscore_Form/Analysis/Computation.h) for Python. Numbers
// become field texts as FieldTextOf writes them, texts pass as typed; the package
// (gapscore/__init__.py) adds the frame and array calls on top of analyse_columns.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Metrics_Papers/ApplicationTexts.h"
#include "gapscore_Form/Analysis/Computation.h"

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
    if (PyLong_CheckExact(value.ptr())) {
        int overflow = 0;
        const long long whole = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        if (overflow == 0 && !(whole == -1 && PyErr_Occurred()))
            return std::to_string(whole); // the digits str() gives
        PyErr_Clear();
    }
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

// Sets the Python error of a refusal or a failed analysis (the package's exception classes).
void SetFailure(AnalysisEnd end, const std::string& message, int refusedField) {
    const py::object error =
        end == AnalysisEnd::FieldRefused
            ? Errors().fieldRefused(message, refusedField >= 0
                                                 ? py::object(py::str(InputNames[refusedField]))
                                                 : py::none())
            : Errors().analysisFailed(message);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

[[noreturn]] void RaiseFailure(AnalysisEnd end, const std::string& message, int refusedField) {
    SetFailure(end, message, refusedField);
    throw py::error_already_set();
}

// The report's text, every line ended by a line feed, as --report prints it; a refusal or a
// failed analysis raises, a warning met on the way ("Too many steps") is issued as a warning.
std::string ReportText(const FieldTexts& texts) {
    ReportOutcome report;
    {
        py::gil_scoped_release unlocked;
        report = ComputeReport(texts);
    }
    if (report.end != AnalysisEnd::Computed)
        RaiseFailure(report.end, report.message, report.refusedField);
    for (const std::string& warning : report.warnings)
        if (PyErr_WarnEx(Errors().reportWarning.ptr(), warning.c_str(), 2) != 0)
            throw py::error_already_set();
    return ReportText(report);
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

// The general analyse (pybind11's, keywords and all), which the fast entry hands every case but
// the common one. Kept for the module's life: a static py::object would be freed after Python.
PyObject* GeneralAnalyse = nullptr;

// analyse() with the eight values given by position, the common case, without pybind11's
// dispatcher and without a C++ exception for a refusal (these two were most of a call's cost).
// Anything unusual (keywords, a value of the wrong type, an exception on the way) goes to the
// general entry, which computes the same and raises as it always has.
PyObject* AnalyseFast(PyObject*, PyObject* const* args, Py_ssize_t argCount, PyObject* keywords) {
    if (keywords == nullptr && argCount == AnalysisFieldCount) {
        try {
            Analysis analysis;
            for (std::size_t i = 0; i < analysis.inputs.size(); ++i)
                analysis.inputs[i] = FieldTextOfObject(args[i], InputNames[i]);
            ColumnsOutcome outcome = ComputeColumns(analysis.inputs);
            if (outcome.end != AnalysisEnd::Computed) {
                SetFailure(outcome.end, outcome.message, outcome.refusedField);
                return nullptr;
            }
            analysis.values = *outcome.values;
            analysis.warning = std::move(outcome.message);
            return py::cast(std::move(analysis)).release().ptr();
        } catch (...) {
            PyErr_Clear();
        }
    }
    return PyObject_Vectorcall(GeneralAnalyse, args, static_cast<std::size_t>(argCount), keywords);
}

// One input column as the worker threads read it: a float64 or int64 array's numbers (read
// without the GIL), else the texts of its Python values (read here, with it).
struct InputColumn {
    const double* reals = nullptr;
    const std::int64_t* wholes = nullptr;
    std::vector<std::string> texts;

    std::string TextAt(std::size_t row) const {
        if (reals != nullptr)
            return FieldTextOf(reals[row]);
        if (wholes != nullptr)
            return std::to_string(wholes[row]); // the digits str() gives a Python int
        return texts[row];
    }
};

// Calls work(first, end) on up to `threads` threads over [0, rowCount) in equal parts; a thread
// for each 4,096 rows at most, since a row's texts take well under a microsecond.
template <class Work> void InParts(std::size_t rowCount, unsigned threads, const Work& work) {
    const std::size_t parts =
        std::max<std::size_t>(1, std::min<std::size_t>(threads, 1 + rowCount / 4096));
    const std::size_t part = (rowCount + parts - 1) / std::max<std::size_t>(parts, 1);
    std::vector<std::thread> workers;
    for (std::size_t k = 1; k < parts; ++k)
        workers.emplace_back(
            [&, k] { work(std::min(rowCount, k * part), std::min(rowCount, (k + 1) * part)); });
    work(0, std::min(rowCount, part));
    for (std::thread& worker : workers)
        worker.join();
}

// The columns of many analyses: eight sequences of one length (float64 and int64 arrays are read
// without a Python object per value). Returns the (rows, 8) float64 array of the results, NaN
// where a row has none, the error column and each row's refused field (-1 where none was).
py::tuple AnalyseColumns(const py::list& columns, unsigned threads) {
    if (columns.size() != static_cast<std::size_t>(AnalysisFieldCount))
        throw py::value_error("analyse_columns takes eight columns");
    const auto rowCount = static_cast<std::size_t>(py::len(columns[0]));
    std::vector<InputColumn> inputs(AnalysisFieldCount);
    std::vector<py::object> arrays; // keeps the arrays read without the GIL alive
    for (std::size_t field = 0; field < inputs.size() && rowCount > 0; ++field) {
        const py::handle column = columns[field];
        if (static_cast<std::size_t>(py::len(column)) != rowCount)
            throw py::value_error("the eight columns must have one length");
        if (py::isinstance<py::array_t<double>>(column)) {
            auto array =
                py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(column);
            inputs[field].reals = array.data();
            arrays.push_back(std::move(array));
        } else if (py::isinstance<py::array_t<std::int64_t>>(column)) {
            auto array =
                py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(
                    column);
            inputs[field].wholes = array.data();
            arrays.push_back(std::move(array));
        } else {
            inputs[field].texts.reserve(rowCount);
            for (const py::handle value : column)
                inputs[field].texts.push_back(FieldTextOfObject(value, InputNames[field]));
        }
    }
    std::vector<ColumnsOutcome> outcomes;
    {
        py::gil_scoped_release unlocked;
        std::vector<FieldTexts> rows(rowCount);
        InParts(rowCount, threads == 0 ? std::thread::hardware_concurrency() : threads,
                [&](std::size_t first, std::size_t end) {
                    for (std::size_t i = first; i < end; ++i)
                        for (std::size_t field = 0; field < inputs.size(); ++field)
                            rows[i][field] = inputs[field].TextAt(i);
                });
        outcomes = ComputeColumnsOfAll(rows, threads);
    }
    py::array_t<double> values(
        {static_cast<py::ssize_t>(rowCount), static_cast<py::ssize_t>(ResultColumnCount)});
    py::array_t<int> refused(static_cast<py::ssize_t>(rowCount));
    auto cells = values.mutable_unchecked<2>();
    auto refusedCells = refused.mutable_unchecked<1>();
    // Messages repeat (most rows have none): one Python text for each distinct message.
    std::unordered_map<std::string, py::str> messages;
    const py::str none("");
    py::list errors(rowCount);
    for (std::size_t i = 0; i < rowCount; ++i) {
        const auto row = static_cast<py::ssize_t>(i);
        for (std::size_t j = 0; j < ResultColumnCount; ++j)
            cells(row, static_cast<py::ssize_t>(j)) =
                outcomes[i].values ? (*outcomes[i].values)[j]
                                   : std::numeric_limits<double>::quiet_NaN();
        refusedCells(row) = outcomes[i].refusedField;
        const std::string& message = outcomes[i].message;
        if (message.empty())
            errors[i] = none;
        else
            errors[i] = messages.try_emplace(message, py::str(message)).first->second;
    }
    return py::make_tuple(values, errors, refused);
}

} // namespace

constexpr const char* AnalyseDoc =
    "analyse(mean_x, sd_x, mean_y, sd_y, r, n, score_x, score_y)\n--\n\n"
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
(-1.76, 0.904, 11.479))doc";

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

    // The general entry, made under the public name so that its messages name analyse(), then
    // the fast one over it (its signature for help() and inspect in the docstring's first
    // lines, as CPython's own functions carry it).
    module.def("analyse", &Analyse, py::arg("mean_x"), py::arg("sd_x"), py::arg("mean_y"),
               py::arg("sd_y"), py::arg("r"), py::arg("n"), py::arg("score_x"), py::arg("score_y"),
               "analyse() with keywords and every kind of value; use analyse.");
    module.attr("_analyse_general") = module.attr("analyse");
    GeneralAnalyse = module.attr("_analyse_general").ptr();
    Py_INCREF(GeneralAnalyse);
    static PyMethodDef analyseMethod = {
        "analyse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&AnalyseFast)),
        METH_FASTCALL | METH_KEYWORDS, AnalyseDoc};
    module.attr("analyse") = py::reinterpret_steal<py::object>(
        PyCFunction_NewEx(&analyseMethod, nullptr, module.attr("__name__").ptr()));
    module.def("report", &Report, py::arg("mean_x"), py::arg("sd_x"), py::arg("mean_y"),
               py::arg("sd_y"), py::arg("r"), py::arg("n"), py::arg("score_x"), py::arg("score_y"),
               R"doc(The report in words for one patient.

Exactly what `LC_ALL=C gapscore --report` prints for these eight field texts, each line ended
by "\n". Raises FieldRefusedError or AnalysisError where --report exits with 2 or 1; a
warning that --report writes to standard error ("Too many steps") is a ReportWarning.

>>> print(report(100, 15, 100, 15, 0.6, 30, 80, 104).splitlines()[-2])
 95% upper confidence limits on the percentage = 11.479%)doc");
    module.def("analyse_columns", &AnalyseColumns, py::arg("columns"), py::arg("threads"));
    // For the benchmark: the computation alone (ComputeColumns of these eight texts), in seconds
    // a call, so that a call's cost beyond it can be told.
    module.def(
        "_compute_seconds",
        [](const std::vector<std::string>& texts, int times) {
            FieldTexts fields;
            if (texts.size() != fields.size() || times < 1)
                throw py::value_error("_compute_seconds takes eight texts and a count");
            std::copy(texts.begin(), texts.end(), fields.begin());
            py::gil_scoped_release unlocked;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < times; ++i)
                static_cast<void>(ComputeColumns(fields));
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   times;
        },
        py::arg("texts"), py::arg("times"));
    module.def(
        "field_text", [](py::object value) { return FieldTextOfObject(value, "value"); },
        py::arg("value"));
}
