// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/ConsoleDialogs.h"

// Sends each message through WriteLines to the stream given at construction, and answers questions
// and file requests with a refusal so that a run never waits for a person.
void ConsoleDialogs::WriteLines(const std::string& text) {
    std::string shown = text;
    for (char& ch : shown)
        if (ch == '\r')
            ch = '\n';
    shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stream_);
    // Flushed at once, so the message is out even if the process ends abruptly afterwards.
    std::fflush(stream_);
}

void ConsoleDialogs::Warning(const std::string& text) {
    WriteLines(text);
}

bool ConsoleDialogs::Confirm(const std::string& text) {
    // Nobody can answer; the question is written and taken as No.
    WriteLines(text);
    return false;
}

void ConsoleDialogs::Error(const std::string& text) {
    WriteLines(WithFullStop(text));
}

// The same answer as a cancelled dialog.
std::optional<std::string> ConsoleDialogs::ChooseSaveFile(const std::string&, const std::string&) {
    return std::nullopt;
}
