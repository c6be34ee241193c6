// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs shown as real Qt message boxes, the beep, the save-file dialog and the print
// dialog and preview.
#pragma once

#include "Metrics_Papers/Dialogs.h"
#include "Metrics_Papers/Widgets/PrintDialogs.h"

class QtDialogs : public Dialogs, public PrintDialogs {
public:
    void Beep() override;
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Error(const std::string& text) override;
    std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                              const std::string& filter) override;
    bool ChoosePrinter(QPrinter& printer) override;
    void PreviewPages(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override;
};
