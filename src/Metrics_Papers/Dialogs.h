// SPDX-License-Identifier: GPL-3.0-or-later
// The one door through which the program talks to the user in modal boxes.
//
// Plain C++, so that the analysis and the command line can talk through it without Qt. The
// windows use the Qt implementation (QtDialogs: QMessageBox, QApplication::beep, QFileDialog;
// the print dialog and preview are in Metrics_Papers/Widgets/PrintDialogs.h); the command line
// writes to standard error; tests record what would have been shown and answer questions in
// advance, so that nothing blocks on a modal box.
// Texts are UTF-8 and keep their carriage returns as built; an implementation that shows
// them turns each "\r" into a line break only at that point.
#pragma once

#include <optional>
#include <string>

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The system's default beep.
    virtual void Beep() = 0;
    // Warning box: title "Warning", warning icon, one OK button. Returns when closed.
    virtual void Warning(const std::string& text) = 0;
    // Confirmation box: title "Confirm", buttons Yes and No. True on Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // Error box: error icon, the text with a full stop appended unless it already ends in one.
    virtual void Error(const std::string& text) = 0;
    // Save-file dialog. suggestedName is offered first; filter is e.g. "*.txt". The dialog
    // asks before an existing file is replaced. Empty when the user cancels.
    virtual std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                                      const std::string& filter) = 0;
};

// Appends a full stop unless the text already ends in one (how error boxes show a message).
std::string WithFullStop(const std::string& text);
