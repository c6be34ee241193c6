// SPDX-License-Identifier: GPL-3.0-or-later
// A Dialogs for tests: records what would have been shown and answers questions from
// answers given in advance, so that no modal box blocks a test.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/Dialogs.h"

class RecordingDialogs : public Dialogs {
public:
    int beeps = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> confirmations; // the questions asked
    std::vector<std::string> errors;
    std::vector<std::string> suggestedFileNames; // what each save dialog offered

    std::deque<bool> confirmAnswers;                        // default: No
    std::deque<std::optional<std::string>> saveFileAnswers; // default: Cancel

    void Beep() override { ++beeps; }
    void Warning(const std::string& text) override { warnings.push_back(text); }
    bool Confirm(const std::string& text) override {
        confirmations.push_back(text);
        if (confirmAnswers.empty())
            return false;
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    void Error(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                              const std::string&) override {
        suggestedFileNames.push_back(suggestedName);
        if (saveFileAnswers.empty())
            return std::nullopt;
        auto answer = saveFileAnswers.front();
        saveFileAnswers.pop_front();
        return answer;
    }
    void Clear() {
        beeps = 0;
        warnings.clear();
        confirmations.clear();
        errors.clear();
        suggestedFileNames.clear();
    }
};
