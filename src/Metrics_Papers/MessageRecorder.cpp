// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/MessageRecorder.h"

void MessageRecorder::Beep() {
    ++beeps;
    if (passOn_ != nullptr)
        passOn_->Beep();
}

void MessageRecorder::Warning(const std::string& text) {
    warnings.push_back(text);
    shown.push_back(text);
    if (passOn_ != nullptr)
        passOn_->Warning(text);
}

bool MessageRecorder::Confirm(const std::string& text) {
    confirmations.push_back(text);
    if (passOn_ != nullptr)
        return passOn_->Confirm(text);
    if (confirmAnswers.empty())
        return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.erase(confirmAnswers.begin());
    return answer;
}

void MessageRecorder::Error(const std::string& text) {
    errors.push_back(text);
    shown.push_back(WithFullStop(text));
    if (passOn_ != nullptr)
        passOn_->Error(text);
}

std::optional<std::string> MessageRecorder::ChooseSaveFile(const std::string& suggestedName,
                                                           const std::string& filter) {
    if (passOn_ != nullptr)
        return passOn_->ChooseSaveFile(suggestedName, filter);
    return std::nullopt;
}

std::string MessageRecorder::OneLine() const {
    std::string line;
    for (const std::string& message : shown)
        line += (line.empty() ? "" : "; ") + OneLineMessage(message);
    return line;
}

void MessageRecorder::Clear() {
    beeps = 0;
    warnings.clear();
    errors.clear();
    confirmations.clear();
    shown.clear();
}

std::string OneLineMessage(const std::string& text) {
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            while (i < text.size() && (text[i] == '\r' || text[i] == '\n'))
                ++i;
            if (!line.empty() && i < text.size())
                line += "; ";
            continue;
        }
        line += text[i++];
    }
    return line;
}
