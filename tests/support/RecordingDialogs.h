// SPDX-License-Identifier: GPL-3.0-or-later
// A Dialogs for tests: the core's MessageRecorder (what would have been shown, questions
// answered from answers given in advance), which also answers save dialogs in advance, so that
// no modal box blocks a test.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/MessageRecorder.h"

class RecordingDialogs : public MessageRecorder {
public:
    std::vector<std::string> suggestedFileNames; // what each save dialog offered

    std::deque<std::optional<std::string>> saveFileAnswers; // default: Cancel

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
        MessageRecorder::Clear();
        suggestedFileNames.clear();
    }
};
