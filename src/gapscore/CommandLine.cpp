// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line modes: they open no window, need no display and never touch the normative
// data file. Qt's QCommandLineParser reads the options; the texts that follow --report are
// taken out first, so that a negative value ("-0.5") is never mistaken for an option. Every
// start reads the whole command line: an unknown option or a stray argument is refused before
// any window opens; only an empty one (or Qt's own window options) starts the windows.
//
// Exit status: 0 success; 1 an error of the analysis (a sentence in words on standard error);
// 2 a field text refused by the checks (its message on standard error), a command line
// that cannot be read, or standard output that cannot be written (closed, a full disk).
#include "gapscore/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Batch/BatchAnalysis.h"
#include "Batch/BatchCommand.h"
#include "Batch/MachineOutput.h"
#include "Metrics_Papers/ConsoleDialogs.h"
#include "Metrics_Papers/ExitStatus.h"
#include "Metrics_Papers/NumberFormat.h"
#include "gapscore/ProgramVersion.h"
#include "gapscore/StandardStreams.h"
#include "gapscore_Form/Analysis/Analysis.h"

namespace {

const QString ReportOption = QStringLiteral("report");
constexpr uint MaxBatchThreads = 64;
constexpr int ReportValueCount = 8;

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

// The options every mode shares, and each mode's own. A new mode adds its options here.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Displays this help.")};
    QCommandLineOption version{QStringLiteral("version"),
                               QStringLiteral("Displays the program's name, version and licence.")};
    QCommandLineOption report{ReportOption,
                              QStringLiteral("Prints the report of the eight field texts T1 ... "
                                             "T8 that follow (see below).")};
    QCommandLineOption batch{QStringLiteral("batch"),
                             QStringLiteral("Analyses every row of a CSV file (see below)."),
                             QStringLiteral("INPUT.csv")};
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("With --batch: writes the results to this file "
                                             "instead of standard output (\"-\")."),
                              QStringLiteral("OUT.csv")};
    QCommandLineOption controls{QStringLiteral("controls"),
                                QStringLiteral("With --batch: the control sample, when the file "
                                               "gives only score_x and score_y."),
                                QStringLiteral("mean_x,sd_x,mean_y,sd_y,r,n")};
    QCommandLineOption excel{QStringLiteral("excel"),
                             QStringLiteral("With --batch: begins the results with a UTF-8 "
                                            "byte-order mark, for spreadsheets.")};
    QCommandLineOption decimalComma{
        QStringLiteral("decimal-comma"),
        QStringLiteral("With --batch: a file not separated by commas whose rows show no "
                       "decimal mark gets decimal commas in its results.")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("text (the report in words), csv or json: --report's output; "
                       "with --batch, csv (the default) or json (JSON Lines)."),
        QStringLiteral("FORMAT")};
    // The number of threads of the batch (tests and benchmarks); the cores by default.
    QCommandLineOption threads = [] {
        QCommandLineOption option(QStringLiteral("threads"), QString(), QStringLiteral("N"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        return option;
    }();
    std::vector<QCommandLineOption> window = [] {
        std::vector<QCommandLineOption> options;
        for (const WindowOption& qtOption : QtWindowOptions) {
            const QString name = QString::fromLatin1(qtOption.name);
            QCommandLineOption option = qtOption.takesValue
                                            ? QCommandLineOption(name, QString(), name)
                                            : QCommandLineOption(name);
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            options.push_back(option);
        }
        return options;
    }();
};

void ConfigureParser(QCommandLineParser& parser, const Options& options) {
    parser.setApplicationDescription(QStringLiteral(
        "gapscore: point estimate and confidence limits on the abnormality of test score "
        "differences."));
    // "-platform offscreen" as Qt writes its own options; "-h" still works.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(options.help);
    parser.addOption(options.version);
    parser.addOption(options.report);
    parser.addOption(options.batch);
    parser.addOption(options.output);
    parser.addOption(options.controls);
    parser.addOption(options.excel);
    parser.addOption(options.decimalComma);
    parser.addOption(options.format);
    parser.addOption(options.threads);
    for (const QCommandLineOption& option : options.window)
        parser.addOption(option);
}

// Any option of our own, or any argument, selects the command line; Qt's window options alone
// (or none) leave it to the windows.
bool AsksForCommandLine(const QCommandLineParser& parser) {
    if (!parser.positionalArguments().isEmpty())
        return true;
    for (const QString& name : parser.optionNames()) {
        const bool windowOption =
            std::any_of(std::begin(QtWindowOptions), std::end(QtWindowOptions),
                        [&](const WindowOption& option) { return name == option.name; });
        if (!windowOption)
            return true;
    }
    return false;
}

QString HelpText(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    text += QStringLiteral(
        "\nWithout options the program opens its windows (Qt's own window options such as\n"
        "-platform, -style or -reverse are accepted). Any other option, or an argument that\n"
        "belongs to no option, is refused with exit status 2 and opens no window.\n");
    text +=
        QStringLiteral("\n--report T1 T2 T3 T4 T5 T6 T7 T8\n"
                       "  The eight field texts in worksheet order, as a user would type them:\n");
    for (int i = 0; i < ReportValueCount; ++i) {
        std::string caption = FieldCaptions()[static_cast<std::size_t>(i)];
        if (!caption.empty() && caption.back() == ':')
            caption.pop_back();
        text += QStringLiteral("    T%1  %2\n").arg(i + 1).arg(QString::fromStdString(caption));
    }
    text += QStringLiteral(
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
        "  {\"gapscore_version\":\"1.0\",\"inputs\":{\"mean_x\":\"100\",...,\"score_y\":\"104\"},\n"
        "   \"z_x\":-1.3333333333333333,...,\"error\":\"\"}\n");
    text += QStringLiteral("\n") + QString::fromStdString(BatchHelpText());
    return text;
}

void WriteText(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// --help and --version: their text, or a message and status 2 when it cannot be written.
int PrintText(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    if (const auto problem = WriteStandardOutput(std::string(bytes.constData(), bytes.size()))) {
        WriteText(stderr, QStringLiteral("gapscore: cannot write to standard output: %1\n")
                              .arg(QString::fromLocal8Bit(*problem)));
        return ExitOutputFailed;
    }
    return ExitSuccess;
}

int UsageError(const QString& message) {
    WriteText(
        stderr,
        QStringLiteral("gapscore: %1\nTry 'gapscore --help' for more information.\n").arg(message));
    return ExitRefused;
}

// Takes the `count` arguments after the first `option` out of `arguments`, whatever they look
// like, so that the parser never sees them; false when fewer than `count` follow.
bool TakeValuesAfter(QStringList& arguments, const QString& option, int count,
                     QStringList& values) {
    const auto position = arguments.indexOf(option);
    if (position < 0)
        return true;
    const auto available = arguments.size() - position - 1;
    values = arguments.mid(position + 1, count);
    arguments.remove(position + 1, std::min<qsizetype>(count, available));
    return available >= count;
}

// --report: the eight field texts to the report's lines on standard output.
int RunReport(const QStringList& texts) {
    ConsoleDialogs dialogs(stderr);
    WorksheetFields fields;
    for (int i = 0; i < ReportValueCount; ++i)
        fields[static_cast<std::size_t>(i)] =
            FieldText{FieldCaptions()[static_cast<std::size_t>(i)], texts[i].toStdString()};

    const FieldCheckOutcome outcome = ReadAndCheckFields(fields, dialogs);
    if (!outcome.inputs)
        return ExitRefused; // the check has written its message to standard error

    std::vector<std::string> lines;
    try {
        const AnalysisResults results = ComputeAnalysis(*outcome.inputs, dialogs);
        lines = BuildReportLines(false, "User's Notes:", {}, fields, results);
    } catch (const AnalysisError& error) {
        dialogs.Error(error.what());
        return ExitAnalysisError;
    } catch (const std::exception& error) {
        dialogs.Error(std::string("The report could not be computed: ") + error.what());
        return ExitAnalysisError;
    }

    std::string output;
    for (const std::string& line : lines)
        output += line + '\n';
    if (const auto problem = WriteStandardOutput(output)) {
        dialogs.Error("The report could not be written to standard output: " + *problem);
        return ExitOutputFailed;
    }
    return ExitSuccess;
}

// --report ... --format csv|json (Batch/MachineOutput.h).
int RunMachineReportMode(const QStringList& texts, OutputFormat format) {
    std::array<std::string, ReportValueCount> values;
    for (int i = 0; i < ReportValueCount; ++i)
        values[static_cast<std::size_t>(i)] = texts[i].toStdString();
    // Written whole once computed, so that an output that cannot be written gets the same
    // message and status as the text report's.
    std::ostringstream output;
    const int status = RunMachineReport(values, format, ProgramVersion, output, std::cerr);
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
QString VersionText() {
    return QStringLiteral("%1 %2\n"
                          "License GPLv3+: GNU GPL version 3 or later "
                          "<https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(QString::fromLatin1(ProgramName), QString::fromLatin1(ProgramVersion));
}

// --batch: a CSV file of individuals to a CSV file of results (Batch/BatchCommand.h).
int RunBatchMode(const QCommandLineParser& parser, const Options& options, OutputFormat format) {
    BatchOptions batch;
    batch.inputPath = QFile::encodeName(parser.value(options.batch)).toStdString();
    if (parser.isSet(options.output))
        batch.outputPath = QFile::encodeName(parser.value(options.output)).toStdString();
    if (parser.isSet(options.controls))
        batch.controls = parser.value(options.controls).toStdString();
    batch.excel = parser.isSet(options.excel);
    batch.decimalComma = parser.isSet(options.decimalComma);
    batch.format = format;
    batch.programVersion = ProgramVersion;
    if (parser.isSet(options.threads)) {
        bool isNumber = false;
        const uint threads = parser.value(options.threads).toUInt(&isNumber);
        if (!isNumber || threads == 0 || threads > MaxBatchThreads)
            return UsageError(
                QStringLiteral("--threads needs a whole number from 1 to %1").arg(MaxBatchThreads));
        batch.threads = threads;
    }
    // Rows done of the total, only where someone watches standard error.
    batch.showProgress = isatty(STDERR_FILENO) == 1;
    if (const auto problem = BatchStandardStreamProblem(batch)) {
        WriteText(stderr,
                  QStringLiteral("gapscore --batch: %1\n").arg(QString::fromLocal8Bit(*problem)));
        return BatchFileUnusable;
    }
    return RunBatch(batch, AnalyseRow, std::cout, std::cerr);
}

} // namespace

std::optional<int> RunCommandLine(int argc, char* argv[]) {
    if (argc <= 1)
        return std::nullopt;

    // The whole command line is read before anything starts (no application object needed).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QStringList reportTexts;
    const bool enoughReportTexts = TakeValuesAfter(arguments, QStringLiteral("--") + ReportOption,
                                                   ReportValueCount, reportTexts);

    Options options;
    QCommandLineParser parser;
    ConfigureParser(parser, options);
    if (!parser.parse(arguments))
        return UsageError(parser.errorText());
    if (!AsksForCommandLine(parser))
        return std::nullopt; // the windows, with Qt's own options if any

    // The user's locale (LC_ALL, LC_NUMERIC, LANG) decides the decimal separator of reports.
    std::setlocale(LC_ALL, "");
    // A core application only: no display is needed or opened.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    SetDecimalSeparator(CLocaleDecimalSeparator());

    if (parser.isSet(options.help))
        return PrintText(HelpText(parser));
    if (parser.isSet(options.version))
        return PrintText(VersionText());
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("unexpected argument '%1'")
                              .arg(parser.positionalArguments().constFirst()));
    for (const QCommandLineOption* batchOnly : {&options.output, &options.controls, &options.excel,
                                                &options.decimalComma, &options.threads})
        if (parser.isSet(*batchOnly) && !parser.isSet(options.batch))
            return UsageError(QStringLiteral("--%1 is an option of --batch")
                                  .arg(batchOnly->names().constFirst()));
    if (parser.isSet(options.batch) && parser.isSet(options.report))
        return UsageError(QStringLiteral("--batch and --report cannot be used together"));
    std::optional<OutputFormat> format =
        parser.isSet(options.batch) ? OutputFormat::Csv : OutputFormat::Text;
    if (parser.isSet(options.format)) {
        if (!parser.isSet(options.batch) && !parser.isSet(options.report))
            return UsageError(QStringLiteral("--format is an option of --report and --batch"));
        format = ParseOutputFormat(parser.value(options.format).toStdString());
        if (!format || (parser.isSet(options.batch) && *format == OutputFormat::Text))
            return UsageError(QStringLiteral("--format takes %1, not '%2'")
                                  .arg(parser.isSet(options.batch)
                                           ? QStringLiteral("csv or json with --batch")
                                           : QStringLiteral("text, csv or json"),
                                       parser.value(options.format)));
        if (*format == OutputFormat::Json && parser.isSet(options.excel))
            return UsageError(QStringLiteral("--excel is for CSV: JSON has no byte-order mark"));
    }
    if (parser.isSet(options.report)) {
        if (!enoughReportTexts)
            return UsageError(QStringLiteral("--report needs eight field texts (T1 ... T8); "
                                             "it was given %1")
                                  .arg(reportTexts.size()));
        if (*format != OutputFormat::Text)
            return RunMachineReportMode(reportTexts, *format);
        return RunReport(reportTexts);
    }
    if (parser.isSet(options.batch))
        return RunBatchMode(parser, options, *format);
    return UsageError(QStringLiteral("nothing to do"));
}
