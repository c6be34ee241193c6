// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line modes: they open no window, need no display and never touch the normative
// data file. OptionParser reads the options; the texts that follow --report are taken out
// first, so that a negative value ("-0.5") is never mistaken for an option. Every start reads
// the whole command line: an unknown option or a stray argument is refused before any window
// opens; only an empty one (or Qt's own window options) starts the windows.
//
// Exit status: 0 success; 1 an error of the analysis (a sentence in words on standard error);
// 2 a field text refused by the checks (its message on standard error), a command line
// that cannot be read, or standard output that cannot be written (closed, a full disk).
#include "gapscore/CommandLine.h"

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"
#include "Batch/MachineOutput.h"
#include "Metrics_Papers/ConsoleDialogs.h"
#include "Metrics_Papers/ExitStatus.h"
#include "Metrics_Papers/NumberFormat.h"
#include "gapscore/OptionParser.h"
#include "gapscore/ProgramVersion.h"
#include "gapscore/StandardStreams.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/Computation.h"

namespace {

constexpr unsigned MaxBatchThreads = 64;
constexpr const char* ProgramDescription =
    "gapscore: point estimate and confidence limits on the abnormality of test score "
    "differences.";

// Qt's own options for the windows (QGuiApplication, QApplication), with whether each takes a
// value. They are accepted and left in argv, where the windows' application takes them out.
struct WindowOption {
    const char* name;
    bool takesValue;
};
constexpr WindowOption QtWindowOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"session", true},
    {"display", true},         {"geometry", true},
    {"style", true},           {"stylesheet", true},
    {"qmljsdebugger", true},   {"reverse", false},
    {"widgetcount", false},
};

// The options every mode shares, and each mode's own, by their place in OptionDefinitions().
// A new mode adds its options to both.
enum Option : std::size_t {
    Help,
    Version,
    Report,
    Batch,
    Output,
    Controls,
    Excel,
    DecimalComma,
    Format,
    Threads, // then Qt's window options, in QtWindowOptions's order
};

const std::vector<OptionDefinition>& OptionDefinitions() {
    static const std::vector<OptionDefinition> definitions = [] {
        std::vector<OptionDefinition> options = {
            {{"h", "help"}, "", "Displays this help."},
            {{"version"}, "", "Displays the program's name, version and licence."},
            {{"report"},
             "",
             "Prints the report of the eight field texts T1 ... T8 that follow (see below)."},
            {{"batch"}, "INPUT.csv", "Analyses every row of a CSV file (see below)."},
            {{"output"},
             "OUT.csv",
             "With --batch: writes the results to this file instead of standard output "
             "(\"-\")."},
            {{"controls"},
             "mean_x,sd_x,mean_y,sd_y,r,n",
             "With --batch: the control sample, when the file gives only score_x and "
             "score_y."},
            {{"excel"},
             "",
             "With --batch: begins the results with a UTF-8 byte-order mark, for "
             "spreadsheets."},
            {{"decimal-comma"},
             "",
             "With --batch: a file not separated by commas whose rows show no decimal mark "
             "gets decimal commas in its results."},
            {{"format"},
             "FORMAT",
             "text (the report in words), csv or json: --report's output; with --batch, csv "
             "(the default) or json (JSON Lines)."},
            // The number of threads of the batch (tests and benchmarks); the cores by default.
            {{"threads"}, "N", ""},
        };
        for (const WindowOption& qtOption : QtWindowOptions)
            options.push_back({{qtOption.name}, qtOption.takesValue ? qtOption.name : "", ""});
        return options;
    }();
    return definitions;
}

// Any option of our own, or any argument, selects the command line; Qt's window options alone
// (or none) leave it to the windows.
bool AsksForCommandLine(const ParsedOptions& options) {
    if (!options.Arguments().empty())
        return true;
    for (const std::string& name : options.NamesFound()) {
        const bool windowOption =
            std::any_of(std::begin(QtWindowOptions), std::end(QtWindowOptions),
                        [&](const WindowOption& option) { return name == option.name; });
        if (!windowOption)
            return true;
    }
    return false;
}

std::string HelpText(const std::string& programName) {
    std::string text = "Usage: " + programName + " [options]\n" + ProgramDescription + "\n\n" +
                       OptionsHelpText(OptionDefinitions());
    text += "\nWithout options the program opens its windows (Qt's own window options such as\n"
            "-platform, -style or -reverse are accepted). Any other option, or an argument that\n"
            "belongs to no option, is refused with exit status 2 and opens no window.\n";
    text += "\n--report T1 T2 T3 T4 T5 T6 T7 T8\n"
            "  The eight field texts in worksheet order, as a user would type them:\n";
    for (int i = 0; i < AnalysisFieldCount; ++i) {
        std::string caption = FieldCaptions()[static_cast<std::size_t>(i)];
        if (!caption.empty() && caption.back() == ':')
            caption.pop_back();
        text += "    T" + std::to_string(i + 1) + "  " + caption + "\n";
    }
    text +=
        "  Prints to standard output the lines of the report that Compute would append to an\n"
        "  empty results window with empty notes, each ended by a line feed, and exits with 0.\n"
        "  It neither reads nor writes the normative data file and opens no window: it runs\n"
        "  where there is no display.\n"
        "  The eight texts are values whatever they begin with: a text that begins with \"-\"\n"
        "  (a negative score or correlation) is a value, not an option.\n"
        "  Numbers in the report use the decimal separator of the C library's current locale\n"
        "  (from LC_ALL, LC_NUMERIC or LANG), so \".\" under LC_ALL=C. The field texts\n"
        "  themselves take only \".\" as decimal point.\n"
        "  Warnings that do not stop the report (\"Too many steps\") go to standard error.\n"
        "\n"
        "Exit status:\n"
        "  0  the report was printed.\n"
        "  1  the analysis failed: a sentence saying why (for example that the confidence\n"
        "     limits cannot be computed for these values) goes to standard error.\n"
        "  2  a field text was refused by the checks: that check's message goes to standard\n"
        "     error, each carriage return as a line break, and nothing to standard output;\n"
        "     also when the command line itself cannot be read, or when standard output\n"
        "     cannot be written (closed, or a full disk).\n"
        "\n"
        "Example:\n"
        "  LC_ALL=C gapscore --report 100 15 100 15 0.6 30 80 104\n"
        "\n"
        "--report T1 ... T8 --format csv|json\n"
        "  The values that --batch writes for one row, for programs rather than people, at\n"
        "  full precision and with \".\" as the decimal point whatever the locale: csv gives\n"
        "  the batch's header line and row (mean_x ... score_y as typed, z_x ... upper_95,\n"
        "  error); json one object with gapscore_version, inputs (the eight texts), the eight\n"
        "  results and error. A refused text or a failed analysis writes nothing to standard\n"
        "  output, its message as one line to standard error, and exits as above. Example:\n"
        "  gapscore --report 100 15 100 15 0.6 30 80 104 --format json\n"
        "  {\"gapscore_version\":\"" +
        std::string(ProgramVersion) +
        "\",\"inputs\":{\"mean_x\":\"100\",...,\"score_y\":\"104\"},\n"
        "   \"z_x\":-1.3333333333333333,...,\"error\":\"\"}\n";
    // Appended in two pieces: GCC 12 at -O3 warns falsely (-Wrestrict) about "\n" + std::string.
    text += '\n';
    text += BatchHelpText(ProgramVersion);
    return text;
}

void WriteText(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// --help and --version: their text, or a message and status 2 when it cannot be written.
int PrintText(const std::string& text) {
    if (const auto problem = WriteStandardOutput(text)) {
        WriteText(stderr, "gapscore: cannot write to standard output: " + *problem + "\n");
        return ExitOutputFailed;
    }
    return ExitSuccess;
}

int UsageError(const std::string& message) {
    WriteText(stderr, "gapscore: " + message + "\nTry 'gapscore --help' for more information.\n");
    return ExitRefused;
}

// Takes the `count` words after the first `option` out of `words`, whatever they look like,
// so that the option parser never sees them; false when fewer than `count` follow.
bool TakeValuesAfter(std::vector<std::string>& words, const std::string& option, std::size_t count,
                     std::vector<std::string>& values) {
    const auto position = std::find(words.begin(), words.end(), option);
    if (position == words.end())
        return true;
    const auto available = static_cast<std::size_t>(words.end() - position - 1);
    const auto taken = std::min(count, available);
    values.assign(position + 1, position + 1 + static_cast<std::ptrdiff_t>(taken));
    words.erase(position + 1, position + 1 + static_cast<std::ptrdiff_t>(taken));
    return available >= count;
}

// --report: the eight field texts to the report's lines on standard output.
int RunReport(const FieldTexts& texts) {
    ConsoleDialogs dialogs(stderr);
    // A refusal or a failed analysis has written its message to standard error.
    const ReportOutcome report = ComputeReport(texts, dialogs);
    if (report.end != AnalysisEnd::Computed)
        return ExitStatusOf(report.end);

    if (const auto problem = WriteStandardOutput(ReportText(report))) {
        dialogs.Error("The report could not be written to standard output: " + *problem);
        return ExitOutputFailed;
    }
    return ExitSuccess;
}

// --report ... --format csv|json (Batch/MachineOutput.h).
int RunMachineReportMode(const FieldTexts& texts, OutputFormat format) {
    // Written whole once computed, so that an output that cannot be written gets the same
    // message and status as the text report's.
    std::ostringstream output;
    const int status = RunMachineReport(texts, format, ProgramVersion, output, std::cerr);
    if (status != ReportSucceeded)
        return status;
    if (const auto problem = WriteStandardOutput(output.str())) {
        ConsoleDialogs(stderr).Error("The report could not be written to standard output: " +
                                     *problem);
        return ExitOutputFailed;
    }
    return ExitSuccess;
}

// "gapscore 1.0" and the licence, as GNU programs print them.
std::string VersionText() {
    return std::string(ProgramName) + " " + ProgramVersion +
           "\n"
           "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// --threads N: a whole number, spaces around it and a leading "+" allowed.
std::optional<unsigned> BatchThreads(const std::string& text) {
    constexpr const char* spaces = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos)
        return std::nullopt;
    std::string digits = text.substr(first, text.find_last_not_of(spaces) - first + 1);
    if (digits.front() == '+')
        digits.erase(0, 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned threads = 0;
    for (const char digit : digits) {
        threads = threads * 10 + static_cast<unsigned>(digit - '0');
        if (threads > MaxBatchThreads)
            return std::nullopt;
    }
    if (threads == 0)
        return std::nullopt;
    return threads;
}

// --batch: a CSV file of individuals to a CSV file of results (Batch/BatchCommand.h).
int RunBatchMode(const ParsedOptions& options, OutputFormat format) {
    BatchOptions batch;
    batch.inputPath = options.Value(Batch);
    if (options.IsSet(Output))
        batch.outputPath = options.Value(Output);
    if (options.IsSet(Controls))
        batch.controls = options.Value(Controls);
    batch.excel = options.IsSet(Excel);
    batch.decimalComma = options.IsSet(DecimalComma);
    batch.format = format;
    batch.programVersion = ProgramVersion;
    if (options.IsSet(Threads)) {
        const auto threads = BatchThreads(options.Value(Threads));
        if (!threads)
            return UsageError("--threads needs a whole number from 1 to " +
                              std::to_string(MaxBatchThreads));
        batch.threads = *threads;
    }
    // Rows done of the total, only where someone watches standard error.
    batch.showProgress = isatty(STDERR_FILENO) == 1;
    if (const auto problem = BatchStandardStreamProblem(batch)) {
        WriteText(stderr, "gapscore --batch: " + *problem + "\n");
        return BatchFileUnusable;
    }
    return RunBatch(batch, AnalyseRow, std::cout, std::cerr);
}

// The user's locale (LC_ALL, LC_NUMERIC, LANG) decides the decimal separator of reports and
// the language of the system's messages. Characters stay UTF-8, the encoding of every text
// the program reads and writes, where the locale names another encoding: its language in
// UTF-8, or C.UTF-8. The C locale is left as it is: for this program's byte-wise character
// tests and its messages it is the same as C.UTF-8, and it costs no locale file to load.
void UseUserLocale() {
    std::setlocale(LC_ALL, "");
    const char* characters = std::setlocale(LC_CTYPE, nullptr);
    std::string language = characters != nullptr ? characters : "C";
    if (language == "C" || language == "POSIX")
        return;
    const char* encoding = ::nl_langinfo(CODESET);
    if (::strcasecmp(encoding, "UTF-8") == 0 || ::strcasecmp(encoding, "utf8") == 0)
        return;
    language = language.substr(0, language.find_first_of(".@")) + ".UTF-8";
    if (std::setlocale(LC_CTYPE, language.c_str()) == nullptr &&
        std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        std::setlocale(LC_CTYPE, "C.utf8");
}

} // namespace

std::optional<int> RunCommandLine(int argc, char* argv[]) {
    if (argc <= 1)
        return std::nullopt;

    // The whole command line is read before anything starts.
    std::vector<std::string> words(argv + 1, argv + argc);
    std::vector<std::string> reportTexts;
    const bool enoughReportTexts =
        TakeValuesAfter(words, "--report", AnalysisFieldCount, reportTexts);

    const OptionParseResult parsed = ParseOptions(words, OptionDefinitions());
    if (!parsed.error.empty())
        return UsageError(parsed.error);
    const ParsedOptions& options = parsed.options;
    if (!AsksForCommandLine(options))
        return std::nullopt; // the windows, with Qt's own options if any

    UseUserLocale();
    SetDecimalSeparator(CLocaleDecimalSeparator());

    if (options.IsSet(Help))
        return PrintText(HelpText(argv[0]));
    if (options.IsSet(Version))
        return PrintText(VersionText());
    if (!options.Arguments().empty())
        return UsageError("unexpected argument '" + options.Arguments().front() + "'");
    for (const Option batchOnly : {Output, Controls, Excel, DecimalComma, Threads})
        if (options.IsSet(batchOnly) && !options.IsSet(Batch))
            return UsageError("--" + OptionDefinitions()[batchOnly].names.front() +
                              " is an option of --batch");
    if (options.IsSet(Batch) && options.IsSet(Report))
        return UsageError("--batch and --report cannot be used together");
    std::optional<OutputFormat> format =
        options.IsSet(Batch) ? OutputFormat::Csv : OutputFormat::Text;
    if (options.IsSet(Format)) {
        if (!options.IsSet(Batch) && !options.IsSet(Report))
            return UsageError("--format is an option of --report and --batch");
        format = ParseOutputFormat(options.Value(Format));
        if (!format || (options.IsSet(Batch) && *format == OutputFormat::Text))
            return UsageError(
                std::string("--format takes ") +
                (options.IsSet(Batch) ? "csv or json with --batch" : "text, csv or json") +
                ", not '" + options.Value(Format) + "'");
        if (*format == OutputFormat::Json && options.IsSet(Excel))
            return UsageError("--excel is for CSV: JSON has no byte-order mark");
    }
    if (options.IsSet(Report)) {
        // "-report" is the option too, but only "--report" takes the eight texts after it.
        if (!enoughReportTexts ||
            reportTexts.size() != static_cast<std::size_t>(AnalysisFieldCount))
            return UsageError("--report needs eight field texts (T1 ... T8); it was given " +
                              std::to_string(reportTexts.size()));
        FieldTexts texts;
        std::copy(reportTexts.begin(), reportTexts.end(), texts.begin());
        if (*format != OutputFormat::Text)
            return RunMachineReportMode(texts, *format);
        return RunReport(texts);
    }
    if (options.IsSet(Batch))
        return RunBatchMode(options, *format);
    return UsageError("nothing to do");
}
