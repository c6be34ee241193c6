// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs that keep the messages a computation raises as text, for whoever runs it without
// windows (the compute entry, the page's core, the Python and R packages, tests). Alone it shows
// nothing: questions are answered from answers set in advance, then No, and no file is chosen.
// Given other dialogs to pass on to, it keeps every message and passes it on as it comes (the
// questions and the file dialog are then answered there).
#pragma once

#include <string>
#include <vector>

#include "Metrics_Papers/Dialogs.h"

class MessageRecorder : public Dialogs {
public:
    explicit MessageRecorder(Dialogs* passOn = nullptr) : passOn_(passOn) {}

    int beeps = 0;
    std::vector<std::string> warnings;      // as given, carriage returns kept
    std::vector<std::string> errors;        // as given (an error box adds WithFullStop)
    std::vector<std::string> confirmations; // the questions asked
    // What the boxes would show, in the order raised: the warnings, and the errors with their
    // full stop.
    std::vector<std::string> shown;

    // The answers to the next questions, first answered first; then No. (A vector: most
    // recorders live for one computation, and an empty one costs no allocation.)
    std::vector<bool> confirmAnswers;

    void Beep() override;
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Error(const std::string& text) override;
    std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                              const std::string& filter) override;

    // Every message shown, each as one line (OneLineMessage), joined by "; "; empty when none.
    std::string OneLine() const;

    // Forgets everything recorded (the answers set in advance stay).
    void Clear();

private:
    Dialogs* passOn_;
};

// A message of the boxes as one line: each run of carriage returns or line feeds (the box's
// line breaks) becomes "; ", so "INPUT ERROR\r(  ...  )\rStandard deviations must have a
// positive value." reads "INPUT ERROR; (  ...  ); Standard deviations must have a positive
// value.".
std::string OneLineMessage(const std::string& text);
