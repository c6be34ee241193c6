// SPDX-License-Identifier: GPL-3.0-or-later
// The routines the browser page calls: the keystroke rules, the field checks, Compute's
// analysis and report, and the command line's --report text (for the identity check against
// the desktop program). Each takes plain texts and answers one JSON text, which stays valid
// until the next call (the page calls from one thread at a time).
//
// Several field texts travel as one text, separated by the unit separator (code 31), which no
// field can hold (the keystroke filter refuses control characters).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/ApplicationTexts.h"
#include "Metrics_Papers/ConsoleDialogs.h"
#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/JsonText.h"
#include "Metrics_Papers/KeystrokeFilters.h"
#include "Metrics_Papers/MessageRecorder.h"
#include "gapscore_Form/Analysis/Analysis.h"
#include "gapscore_Form/Analysis/Computation.h"
#include "gapscore_Form/Analysis/NormativeDataText.h"
#include "gapscore_Form/TemplateSettings.h"

namespace {

constexpr char FieldSeparator = '\x1f';

std::string& Answer() {
    static std::string answer;
    return answer;
}

const char* Give(std::string text) {
    Answer() = std::move(text);
    return Answer().c_str();
}

// The reports the page keeps in the browser: far more than a day's work (about 1,500
// characters each); more is not restored.
constexpr std::size_t LargestStoredReports = 4 * 1024 * 1024;

std::vector<std::string> Split(const char* packed, char separator) {
    std::vector<std::string> parts(1);
    for (const char* p = packed; *p != '\0'; ++p) {
        if (*p == separator)
            parts.emplace_back();
        else
            parts.back() += *p;
    }
    return parts;
}

FieldTexts TextsOf(const char* packed) {
    const std::vector<std::string> parts = Split(packed, FieldSeparator);
    FieldTexts texts;
    for (std::size_t i = 0; i < texts.size() && i < parts.size(); ++i)
        texts[i] = parts[i];
    return texts;
}

// What a page shows of the messages: whether a beep came, the warnings in their order (texts
// keep their carriage returns) and the error boxes' texts.
std::string MessagesJson(const MessageRecorder& messages) {
    std::vector<std::string> errors;
    for (const std::string& error : messages.errors)
        errors.push_back(WithFullStop(error));
    return "\"beep\":" + std::string(messages.beeps > 0 ? "true" : "false") +
           ",\"warnings\":" + JsonArray(messages.warnings) + ",\"errors\":" + JsonArray(errors);
}

void EnsureTexts() {
    if (ProgramTitle.empty())
        InitialiseApplicationTexts();
}

} // namespace

extern "C" {

// Every text and rule the page shows or obeys, so that the page's script holds none:
// {"title", "description", "captions": the eight field captions, "notesCaption",
// "notesMaxLength", "resultsCaption": the results' caption once a report is there,
// "normativeFieldCount": the leading fields kept as the control sample, "fieldMaxLength",
// "dataFileName", "dataMaxBytes", "reportsFileName", "reportsMaxCharacters",
// "reportsTooLarge", "computeFailed" and "computeFailedReason" (a worker that failed without
// a message), "warningTitle", "errorTitle", "busy",
// "descriptionLabel", "reportLabel", "controls": {element id: caption, '&' before the access
// key}}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_texts() {
    EnsureTexts();
    const std::string controls =
        "{" + JsonMember("cmdCompute", "&Compute") + "," +
        JsonMember("btnclearData", "C&lear Data") + "," +
        JsonMember("cmdOpenData", "&Open " + DataFileName + "\u2026") + "," +
        JsonMember("cmdSaveData", "Save &" + DataFileName) + "," +
        JsonMember("cmdSaveOutput", "&Save Output") + "," +
        JsonMember("cmdClearResults", "&Clear Results") + "," +
        JsonMember("cmdReturn", "&Return to Worksheet") + "," + JsonMember("mnuPrint", "&Print") +
        "," + JsonMember("cmdCancel", "Cancel") + "," + JsonMember("messageOk", "OK") + "}";
    return Give(
        "{" + JsonMember("title", ProgramTitle) + "," +
        JsonMember("description", WorksheetDescription()) + ",\"captions\":" +
        JsonArray(std::vector<std::string>(FieldCaptions().begin(), FieldCaptions().end())) + "," +
        JsonMember("notesCaption", NotesCaption) + ",\"notesMaxLength\":" +
        std::to_string(MaxNotesCharacters) + "," + JsonMember("resultsCaption", ResultsCaption()) +
        ",\"normativeFieldCount\":" + std::to_string(NumNormativeInputs) + ",\"fieldMaxLength\":" +
        std::to_string(MaxInputLength) + "," + JsonMember("dataFileName", DataFileName) +
        ",\"dataMaxBytes\":" + std::to_string(MaxNormativeDataBytes) + "," +
        JsonMember("reportsFileName", "results.txt") +
        ",\"reportsMaxCharacters\":" + std::to_string(LargestStoredReports) + "," +
        JsonMember("reportsTooLarge", "The reports kept by this browser were not restored: they "
                                      "are larger than " +
                                          std::to_string(LargestStoredReports) + " characters.") +
        "," + JsonMember("computeFailed", ReportFailedPrefix) + "," +
        JsonMember("computeFailedReason", "the computation failed") + "," +
        JsonMember("warningTitle", "Warning") + "," + JsonMember("errorTitle", "Error") + "," +
        JsonMember("busy", "Computing\u2026") + "," +
        JsonMember("descriptionLabel", "Description") + "," + JsonMember("reportLabel", "Report") +
        ",\"controls\":" + controls + "}");
}

// The keystroke filter for one character code (0..255): {"accepted", "beep", "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_filter_key(int code) {
    MessageRecorder messages;
    const char kept = FilterNumericKey(static_cast<char>(code), messages);
    return Give("{\"accepted\":" + std::string(kept != '\0' ? "true" : "false") + "," +
                MessagesJson(messages) + "}");
}

// The length rule: {"text", "beep", "warnings"}; text is the field's text to keep.
EMSCRIPTEN_KEEPALIVE const char* gapscore_limit_length(const char* text) {
    MessageRecorder messages;
    const std::string kept = LimitInputLength(text, messages);
    return Give("{\"text\":" + JsonString(kept) + "," + MessagesJson(messages) + "}");
}

// A text pasted, dropped or composed into a field (UTF-8): {"accepted", "text": what the
// field takes, "beep", "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_filter_paste(const char* text) {
    MessageRecorder messages;
    const std::optional<std::string> kept = FilterPastedText(text, messages);
    return Give("{\"accepted\":" + std::string(kept ? "true" : "false") + ",\"text\":" +
                JsonString(kept.value_or(std::string())) + "," + MessagesJson(messages) + "}");
}

// Compute's field checks: {"field": index of the first refused field or -1, "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_check_fields(const char* packedFields) {
    EnsureTexts();
    MessageRecorder messages;
    const FieldCheckOutcome outcome =
        ReadAndCheckFields(WorksheetFieldsOf(TextsOf(packedFields)), messages);
    return Give("{\"field\":" + std::to_string(outcome.firstBadField) + "," +
                MessagesJson(messages) + "}");
}

// One Compute: checks, analysis and the report's lines. notes: the notes' lines separated by
// line feeds (empty: no notes). memoHasLines: the results area already holds a line.
// {"field", "lines", "caption", "beep", "warnings", "errors"}; lines is empty when a field was
// refused or the analysis ended in an error.
EMSCRIPTEN_KEEPALIVE const char* gapscore_compute(const char* packedFields, const char* notes,
                                                  int memoHasLines) {
    EnsureTexts();
    MessageRecorder messages;
    std::vector<std::string> notesLines;
    if (*notes != '\0')
        notesLines = Split(notes, '\n');
    ReportOutcome report = ComputeReport(TextsOf(packedFields), messages, notesLines);
    // The line between reports, as the results window puts it.
    if (memoHasLines != 0 && !report.lines.empty())
        report.lines.insert(report.lines.begin(), ReportSeparator);
    return Give("{\"field\":" + std::to_string(report.refusedField) + ",\"lines\":" +
                JsonArray(report.lines) + ",\"caption\":" + JsonString(ResultsCaption()) + "," +
                MessagesJson(messages) + "}");
}

// What the desktop program's "--report T1 ... T8" writes, in the C locale:
// {"status", "out", "err"} with the exit status, standard output and standard error.
EMSCRIPTEN_KEEPALIVE const char* gapscore_command_line_report(const char* packedFields) {
    EnsureTexts();
    char* errText = nullptr;
    std::size_t errSize = 0;
    std::FILE* err = open_memstream(&errText, &errSize);
    int status = 0;
    std::string out;
    {
        ConsoleDialogs dialogs(err);
        const ReportOutcome report = ComputeReport(TextsOf(packedFields), dialogs);
        status = ExitStatusOf(report.end);
        out = ReportText(report);
    }
    std::fclose(err);
    const std::string errString(errText, errSize);
    std::free(errText);
    return Give("{\"status\":" + std::to_string(status) + ",\"out\":" + JsonString(out) +
                ",\"err\":" + JsonString(errString) + "}");
}

// The normative data file's text for the eight field texts (gapscore.txt as the desktop
// program writes it: each stored text followed by one blank, no line end).
EMSCRIPTEN_KEEPALIVE const char* gapscore_normative_file_text(const char* packedFields) {
    std::string content;
    for (const std::string& text : Split(packedFields, FieldSeparator))
        content += StoredFieldText(text) + ' ';
    return Give(content);
}

// The six control-sample values of a normative data text, for Open (name: the file's name)
// and for the copy the browser keeps (name empty). byteSize: the text's size in bytes; a text
// beyond MaxNormativeDataBytes is refused unread (the page then passes no bytes). A text that
// is not six valid values is refused whole, nothing made up:
// {"values": the six texts, or [] when refused, "error": the error box's text or ""}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_open_normative(const char* name, const char* bytes,
                                                         int length, double byteSize) {
    const std::string source = *name != '\0'
                                   ? std::string(DataReadFailure) + " " + name + ": "
                                   : std::string("The normative data kept by this browser were "
                                                 "ignored: ");
    std::vector<std::string> values;
    std::string error;
    if (byteSize > static_cast<double>(MaxNormativeDataBytes)) {
        error = source + TooLargeDataReason();
    } else {
        try {
            values = ReadAllNormativeValues(
                std::string(bytes, static_cast<std::size_t>(length > 0 ? length : 0)),
                NumNormativeInputs);
        } catch (const NormativeDataError& failure) {
            error = source + failure.what();
        }
    }
    return Give("{\"values\":" + JsonArray(values) +
                ",\"error\":" + JsonString(error.empty() ? error : WithFullStop(error)) + "}");
}

} // extern "C"
