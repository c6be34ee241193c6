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
#include "Metrics_Papers/KeystrokeFilters.h"
#include "gapscore_Form/Analysis/Analysis.h"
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

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto code = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (code < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", code);
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

std::string JsonArray(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? "," : "") + JsonString(texts[i]);
    return out + "]";
}

std::string JsonMember(const std::string& name, const std::string& text) {
    return JsonString(name) + ":" + JsonString(text);
}

// The reports the page keeps in the browser: far more than a day's work (about 1,500
// characters each); more is not restored.
constexpr std::size_t LargestStoredReports = 4 * 1024 * 1024;

// Before the reason when a report could not be computed.
const std::string ComputeFailed = "The report could not be computed: ";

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

WorksheetFields FieldsOf(const char* packed) {
    const std::vector<std::string> texts = Split(packed, FieldSeparator);
    WorksheetFields fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = FieldText{FieldCaptions()[i], i < texts.size() ? texts[i] : std::string()};
    return fields;
}

// What a page shows: the warnings in their order (texts keep their carriage returns), whether
// a beep came first, and the error box's text.
class PageDialogs : public Dialogs {
public:
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    bool beeped = false;

    void Beep() override { beeped = true; }
    void Warning(const std::string& text) override { warnings.push_back(text); }
    bool Confirm(const std::string&) override { return false; }
    void Error(const std::string& text) override { errors.push_back(WithFullStop(text)); }
    std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }

    std::string Json() const {
        return "\"beep\":" + std::string(beeped ? "true" : "false") +
               ",\"warnings\":" + JsonArray(warnings) + ",\"errors\":" + JsonArray(errors);
    }
};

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
        "," + JsonMember("computeFailed", ComputeFailed) + "," +
        JsonMember("computeFailedReason", "the computation failed") + "," +
        JsonMember("warningTitle", "Warning") + "," + JsonMember("errorTitle", "Error") + "," +
        JsonMember("busy", "Computing\u2026") + "," +
        JsonMember("descriptionLabel", "Description") + "," + JsonMember("reportLabel", "Report") +
        ",\"controls\":" + controls + "}");
}

// The keystroke filter for one character code (0..255): {"accepted", "beep", "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_filter_key(int code) {
    PageDialogs dialogs;
    const char kept = FilterNumericKey(static_cast<char>(code), dialogs);
    return Give("{\"accepted\":" + std::string(kept != '\0' ? "true" : "false") + "," +
                dialogs.Json() + "}");
}

// The length rule: {"text", "beep", "warnings"}; text is the field's text to keep.
EMSCRIPTEN_KEEPALIVE const char* gapscore_limit_length(const char* text) {
    PageDialogs dialogs;
    const std::string kept = LimitInputLength(text, dialogs);
    return Give("{\"text\":" + JsonString(kept) + "," + dialogs.Json() + "}");
}

// A text pasted, dropped or composed into a field (UTF-8): {"accepted", "text": what the
// field takes, "beep", "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_filter_paste(const char* text) {
    PageDialogs dialogs;
    const std::optional<std::string> kept = FilterPastedText(text, dialogs);
    return Give("{\"accepted\":" + std::string(kept ? "true" : "false") + ",\"text\":" +
                JsonString(kept.value_or(std::string())) + "," + dialogs.Json() + "}");
}

// Compute's field checks: {"field": index of the first refused field or -1, "warnings"}.
EMSCRIPTEN_KEEPALIVE const char* gapscore_check_fields(const char* packedFields) {
    EnsureTexts();
    PageDialogs dialogs;
    const FieldCheckOutcome outcome = ReadAndCheckFields(FieldsOf(packedFields), dialogs);
    return Give("{\"field\":" + std::to_string(outcome.firstBadField) + "," + dialogs.Json() + "}");
}

// One Compute: checks, analysis and the report's lines. notes: the notes' lines separated by
// line feeds (empty: no notes). memoHasLines: the results area already holds a line.
// {"field", "lines", "caption", "beep", "warnings", "errors"}; lines is empty when a field was
// refused or the analysis ended in an error.
EMSCRIPTEN_KEEPALIVE const char* gapscore_compute(const char* packedFields, const char* notes,
                                                  int memoHasLines) {
    EnsureTexts();
    PageDialogs dialogs;
    const WorksheetFields fields = FieldsOf(packedFields);
    const FieldCheckOutcome outcome = ReadAndCheckFields(fields, dialogs);
    std::vector<std::string> lines;
    if (outcome.inputs) {
        try {
            const AnalysisResults results = ComputeAnalysis(*outcome.inputs, dialogs);
            std::vector<std::string> notesLines;
            if (*notes != '\0')
                notesLines = Split(notes, '\n');
            lines = BuildReportLines(memoHasLines != 0, NotesCaption, notesLines, fields, results);
        } catch (const AnalysisError& error) {
            dialogs.Error(error.what());
        } catch (const std::exception& error) {
            dialogs.Error(ComputeFailed + error.what());
        }
    }
    return Give("{\"field\":" + std::to_string(outcome.firstBadField) +
                ",\"lines\":" + JsonArray(lines) + ",\"caption\":" + JsonString(ResultsCaption()) +
                "," + dialogs.Json() + "}");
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
        const WorksheetFields fields = FieldsOf(packedFields);
        const FieldCheckOutcome outcome = ReadAndCheckFields(fields, dialogs);
        if (!outcome.inputs) {
            status = 2;
        } else {
            try {
                const AnalysisResults results = ComputeAnalysis(*outcome.inputs, dialogs);
                for (const std::string& line :
                     BuildReportLines(false, NotesCaption, {}, fields, results))
                    out += line + '\n';
            } catch (const AnalysisError& error) {
                dialogs.Error(error.what());
                status = 1;
            } catch (const std::exception& error) {
                dialogs.Error(ComputeFailed + error.what());
                status = 1;
            }
        }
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
