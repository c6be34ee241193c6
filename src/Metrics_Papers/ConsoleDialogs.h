// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs for the command line: warnings and errors go to a stream (standard error), each
// carriage return written as a line break; there is no beep, no question is ever answered Yes
// and no file is chosen. Needs no display.
#pragma once

#include <cstdio>

#include "Metrics_Papers/Dialogs.h"

class ConsoleDialogs : public Dialogs {
public:
    explicit ConsoleDialogs(std::FILE* stream = stderr) : stream_(stream) {}

    void Beep() override {}
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Error(const std::string& text) override;
    std::optional<std::string> ChooseSaveFile(const std::string& suggestedName,
                                              const std::string& filter) override;

private:
    void WriteLines(const std::string& text);

    std::FILE* stream_;
};
